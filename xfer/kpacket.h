// Kermit packets: the negotiated parameters, sending and reading one packet
// with its block check, the Send-Init exchange of both sides, and the
// encoding of file bytes into a data field with control, eighth-bit and
// repeat prefixes.
//
// A packet on the line is MARK (SOH), LEN, SEQ, TYPE, DATA, CHECK and the
// end-of-line character the other side asked for.  LEN is tochar of the
// number of characters from SEQ to the end of CHECK, at most 94; a received
// data field is as long as LEN says.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class commport;

struct Parms {
  int OutBufSize;  // the other side's largest packet (its MAXL)
  int OutTmot;     // its time-out request (kept, not used)
  int OutPadlen;   // fill characters it asks for (kept, not used)
  int ChkType;     // block check in use: 1, 2 or 3
  int USEApack;    // not set by the negotiation
  char OutPadChr;  // its fill character (kept, not used)
  char Outeol;     // sent after every packet
  char OutCtl;     // control prefix
  char Out8bit;    // eighth-bit prefix, 'N' for none
  char RLEUsed;    // repeat prefix, 'N' for none
};

// What every transfer starts from.
extern const Parms KermitParms;

namespace kermit {

constexpr char SOH = 0x01;
constexpr int MaxLen = 94;     // the largest LEN of a packet without extensions
constexpr int FieldSize = 95;  // room for any data field, with a zero after it

inline char tochar(int x) { return static_cast<char>(x + 32); }
inline int unchar(char c) { return static_cast<unsigned char>(c) - 32; }
inline char ctl(char c) { return static_cast<char>(c ^ 0x40); }

// Where the trace of every packet goes: the error stream unless changed;
// null for none.
void set_trace(std::FILE* f);

// One packet as the reader found it.
struct Packet {
  char type = 0;  // the TYPE letter; 'Q' damaged, 'T' timed out or line error
  int seq = -1;   // its sequence number (0..63) when the packet was sound
  int len = 0;    // characters in data
  char data[FieldSize] = {};
};

// Reads the next packet of any type and sequence number.  A packet whose
// check or length is wrong gives 'Q'; a time-out or line error 'T'.
char ReadPacket(commport& COMM, Packet& pk, Parms& prms, int DataB);

// The largest data field a packet to the other side may carry.
int DataRoom(const Parms& prms);

// Encodes bytes of `in` from `pos` on into `out` (cleared first), at most
// `room` characters; returns how many bytes were taken.  At least one byte
// is taken while any is left and room is 5 or more.
std::size_t Encode(const unsigned char* in, std::size_t n, std::size_t pos, std::string& out,
                   std::size_t room, const Parms& prms);
// The bytes a data field of `len` characters stands for.
std::string Decode(const char* data, int len, const Parms& prms);

// This side's Send-Init field: the sender's (check type 3, repeat prefix)
// or the receiver's answer with the negotiated values.  With 8 data bits
// this side needs no eighth-bit prefix and says so.
std::string InitField(int ChkType, char RLEUsed, char Out8bit, int DataB);

// The Send-Init answer the receiver sent last.
const std::string& LastInitAnswer();

}  // namespace kermit

// One packet of `Size` data characters; returns 1.
int SendKPack(commport& COMM, char Type, int Seqnum, int Size, const char* Data, Parms& prms,
              int DataB);
// One packet numbered `pknumex` (modulo 64): its type letter, 'Q' when it is
// damaged or numbered otherwise, 'T' on a time-out.  `Data` (at least 95
// bytes) receives the data field, followed by zero bytes.
char GetKPack(commport& COMM, char* Data, int pknumex, Parms& prms, int DataB);
// Adds one byte (7 bits of it on a 7-bit line) to the running check: the
// 12-bit sum of types 1 and 2, or the 16-bit CRC of type 3 (CCITT,
// least significant bit first, starting from 0).
unsigned int CalcCrc(unsigned int Checksum, char Data, int ChkType, int DataB);
// The block check characters: one for type 1, two for type 2, three for 3.
std::string CheckChars(unsigned int sum, int ChkType);

// The sender's Send-Init exchange: 1 (and seqnum + 1) when the other side
// answered with its parameters, 0 after ten tries or on Esc.
int SendKInit(commport& COMM, int& seqnum, Parms& prms, int DataB);
// The receiver's: waits for the sender's Send-Init and answers it; 0 when
// the user pressed Esc.
int RecvKInit(commport& COMM, int& seqnum, Parms& prms, int DataB);
// Takes a Send-Init field (the other side's parameters) into prms.
// `ours` is the prefix this side offered for the eighth bit.
void TakeInit(const char* data, int len, Parms& prms, bool sender, char our8bit);
