/*
 * Converts the settings record to and from its fixed 138-byte image, reads and writes that image
 * as a file, and repairs values that are out of range. Reading does no range check, so a caller
 * that needs usable settings runs check_defaults() on the result. The encoder and decoder share
 * one layout: the paths at 0, 40 and 80, the numbers from 120 on.
 */
#include "comm/defaults.h"

#include <cstring>
#include <fstream>

#include "comm/rates.h"
#include "host/wholefile.h"

namespace {

void put16(uint8_t* p, int v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// The cast to int16_t restores the sign: bytes FF FF give -1.
int get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

}  // namespace

DEFAULTS builtin_defaults() { return DEFAULTS{}; }

DefaultsImage encode_defaults(const DEFAULTS& d) {
  DefaultsImage img{};
  // All 40 bytes are copied whether or not they hold a NUL, so a path read from a file may be
  // unterminated until it is checked.
  std::memcpy(img.data(), d.SystPath, kPathSize);
  std::memcpy(img.data() + 40, d.ULPath, kPathSize);
  std::memcpy(img.data() + 80, d.DLPath, kPathSize);
  const int fields[9] = {d.Port, d.Baud, d.Term, d.Parity, d.DataB,
                         d.StopB, d.Duplex, d.ILft, d.OLft};
  // The nine fields take offsets 120 to 137. Their order here must match the pointer array in
  // decode_defaults(), or settings would change places.
  for (int i = 0; i < 9; ++i) put16(img.data() + 120 + 2 * i, fields[i]);
  return img;
}

DEFAULTS decode_defaults(const DefaultsImage& img) {
  DEFAULTS d;
  std::memcpy(d.SystPath, img.data(), kPathSize);
  std::memcpy(d.ULPath, img.data() + 40, kPathSize);
  std::memcpy(d.DLPath, img.data() + 80, kPathSize);
  int* fields[9] = {&d.Port, &d.Baud, &d.Term, &d.Parity, &d.DataB,
                    &d.StopB, &d.Duplex, &d.ILft, &d.OLft};
  for (int i = 0; i < 9; ++i) *fields[i] = get16(img.data() + 120 + 2 * i);
  // The rate is a bit pattern, not a signed number: 38400 is stored as 0x9600.
  d.Baud = static_cast<uint16_t>(d.Baud);
  // A result of 0 means the pattern matches no rate, and the value stays as read.
  if (long r = rate_of(d.Baud)) d.Baud = static_cast<int>(r);
  return d;
}

bool read_defaults(const std::string& path, DEFAULTS& d) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  DefaultsImage img{};
  in.read(reinterpret_cast<char*>(img.data()), kDefaultsSize);
  if (in.gcount() != kDefaultsSize) return false;
  d = decode_defaults(img);
  return true;
}

bool write_defaults(const std::string& path, const DEFAULTS& d, std::string* why) {
  DefaultsImage img = encode_defaults(d);
  return host::write_whole(path, img.data(), img.size(), why);
}

std::string check_defaults(DEFAULTS& d) {
  const DEFAULTS def = builtin_defaults();
  std::string changed;
  // Replaces a bad field with its default and adds its name to the list that is returned.
  auto fix = [&changed](bool ok, const char* name, auto& field, const auto& value) {
    if (ok) return;
    field = value;
    if (!changed.empty()) changed += ", ";
    changed += name;
  };
  auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
  // strnlen() returns kPathSize when there is no NUL in the field, which is the one case that
  // fails.
  auto path_ok = [](const char (&f)[kPathSize]) { return strnlen(f, kPathSize) < kPathSize; };
  char empty[kPathSize] = {};
  auto fixpath = [&](const char* name, char (&f)[kPathSize]) {
    if (path_ok(f)) return;
    std::memcpy(f, empty, kPathSize);
    if (!changed.empty()) changed += ", ";
    changed += name;
  };
  fixpath("SystPath", d.SystPath);
  fixpath("ULPath", d.ULPath);
  fixpath("DLPath", d.DLPath);
  fix(in(d.Port, 1, 4), "Port", d.Port, def.Port);
  fix(rate_of(d.Baud) == d.Baud, "Baud", d.Baud, def.Baud);
  fix(in(d.Term, 1, 3), "Term", d.Term, def.Term);
  fix(in(d.Parity, 0, 4), "Parity", d.Parity, def.Parity);
  fix(in(d.DataB, 7, 8), "DataB", d.DataB, def.DataB);
  fix(in(d.StopB, 1, 2), "StopB", d.StopB, def.StopB);
  fix(in(d.Duplex, 0, 1), "Duplex", d.Duplex, def.Duplex);
  fix(in(d.ILft, 0, 1), "ILft", d.ILft, def.ILft);
  fix(in(d.OLft, 0, 1), "OLft", d.OLft, def.OLft);
  return changed;
}

std::string path_field(const char (&field)[kPathSize]) {
  return std::string(field, strnlen(field, kPathSize));
}
