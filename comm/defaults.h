// The settings record and its file VYXTRM.DEF: 138 bytes, three 40-byte
// directory strings and nine 16-bit little-endian settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int kDefaultsSize = 138;
constexpr int kPathSize = 40;
constexpr const char* kConfigFile = "VYXTRM.DEF";

struct DEFAULTS {
  char SystPath[kPathSize] = {};  // prefix of the key tables and the logo
  char ULPath[kPathSize] = {};    // files to send
  char DLPath[kPathSize] = {};    // received files
  int Port = 1;                   // 1..4
  int Baud = 2400;                // the rate itself; stored in the file as 16 bits (comm/rates.h)
  int Term = 1;                   // 1 ANSI, 2 VT100, 3 ASCII
  int Parity = 0;                 // 0 none, 1 even, 2 odd, 3 mark, 4 space
  int DataB = 8;
  int StopB = 1;
  int Duplex = 0;                 // 1: half duplex
  int ILft = 0;                   // 1: a line feed after every received CR
  int OLft = 0;                   // 1: a line feed after every CR sent by a macro
};

using DefaultsImage = std::array<uint8_t, kDefaultsSize>;

// The built-in defaults (NulStat).
DEFAULTS builtin_defaults();

// The image keeps the rate as its 16-bit pattern; decoding gives the rate
// back (a pattern that is no offered rate stays as read, unsigned).
DefaultsImage encode_defaults(const DEFAULTS& d);
DEFAULTS decode_defaults(const DefaultsImage& image);

// Puts every field that is out of its range back to its built-in default:
// Port 1-4, Baud an offered rate, Term 1-3, Parity 0-4, DataB 7-8, StopB
// 1-2, Duplex, ILft and OLft 0-1, and a directory without its NUL within
// 40 bytes.  Returns the names of the fields changed ("Baud, Duplex"), ""
// when every field was in range.
std::string check_defaults(DEFAULTS& d);

// Reads the first 138 bytes of `path` into `d`.  False, and `d` untouched,
// when the file cannot be opened or is shorter; a longer file is accepted.
bool read_defaults(const std::string& path, DEFAULTS& d);
// Replaces `path` with the 138-byte image of `d`, written whole.  False on
// an error, with the reason in `why` ("permission denied"); `path` is then
// as it was.
bool write_defaults(const std::string& path, const DEFAULTS& d, std::string* why = nullptr);

// A directory field as a string: up to its NUL, never beyond its 40 bytes
// (a record read from a file need not hold a NUL at all).
std::string path_field(const char (&field)[kPathSize]);
