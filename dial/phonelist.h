// The phone list: 25 fixed-size records of 87 bytes, which are also the exact
// layout of the list file ("Phone.lst"): no header, no count, little-endian
// integers.  The entries in use are the leading ones with a non-empty name.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

static_assert(std::endian::native == std::endian::little,
              "the phone list is stored as the little-endian record image");

#pragma pack(push, 1)
struct date {
  int16_t da_year;  // 0 for never
  int8_t da_day;    // 1..31, 0 for never
  int8_t da_mon;    // 1..12, 0 for never
};

struct List_Entry {
  char Name[30];     // empty (first byte 0): a free record
  char Number[20];   // sent to the modem after ATDT
  char Term[10];     // "ANSI", "VT100" or "ASCII"; its 2nd character decides
  char Baud[10];     // decimal text, "2400"
  char Parms[5];     // parity letter, data bits, stop bits: "N81"
  int16_t Duplex;    // 0 full, 1 half
  int16_t ALFin;     // 1: a line feed after each carriage return received
  int16_t ALFot;     // 1: a line feed after each carriage return sent
  int16_t NumCalls;  // successful calls
  date LastCall;     // date of the last successful call
};
#pragma pack(pop)

static_assert(sizeof(List_Entry) == 87, "a phone list record is 87 bytes");

constexpr int kListEntries = 25;
constexpr int kListBytes = kListEntries * static_cast<int>(sizeof(List_Entry));  // 2175
constexpr const char* kPhoneFile = "Phone.lst";

// Reads `Filename` into the 25 records at `Phone_List`.  1 when a whole list
// was read (a longer file gives its first 2175 bytes); 0 when the file is
// missing, unreadable or short: the names, numbers, rates and settings are
// then all empty.
int PLload(List_Entry* Phone_List, const char* Filename);

// Writes the 25 records to `Filename` whole (a temporary file in the same
// directory, then a rename).  False, with the reason in `error`, when it
// could not; the old file is then left as it was.
bool PLsave(const List_Entry* Phone_List, const std::string& Filename, std::string& error);

// A record as the directory window adds it: named "Empty", all else empty or 0.
void PLblank(List_Entry& e, const char* name = "Empty");

// Entries in use: the leading records with a non-empty name.
int PLcount(const List_Entry* Phone_List);

// A text field of a record as a string: up to its NUL, never beyond its size
// (a record read from a file need not hold one).
template <std::size_t N>
std::string field(const char (&f)[N]) {
  std::size_t n = 0;
  while (n < N && f[n]) ++n;
  return std::string(f, n);
}
