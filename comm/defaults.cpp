#include "comm/defaults.h"

#include <cstring>
#include <fstream>

#include "host/wholefile.h"

namespace {

void put16(uint8_t* p, int v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

int get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

}  // namespace

DEFAULTS builtin_defaults() { return DEFAULTS{}; }

DefaultsImage encode_defaults(const DEFAULTS& d) {
  DefaultsImage img{};
  std::memcpy(img.data(), d.SystPath, kPathSize);
  std::memcpy(img.data() + 40, d.ULPath, kPathSize);
  std::memcpy(img.data() + 80, d.DLPath, kPathSize);
  const int fields[9] = {d.Port, d.Baud, d.Term, d.Parity, d.DataB,
                         d.StopB, d.Duplex, d.ILft, d.OLft};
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

// Written whole: a failed write leaves the old file as it was.
bool write_defaults(const std::string& path, const DEFAULTS& d) {
  DefaultsImage img = encode_defaults(d);
  std::string why;
  return host::write_whole(path, img.data(), img.size(), &why);
}

std::string path_field(const char (&field)[kPathSize]) {
  return std::string(field, strnlen(field, kPathSize));
}
