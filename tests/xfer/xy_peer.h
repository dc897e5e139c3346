// Pieces of an Xmodem / Ymodem peer of the tests' own: blocks as a sender
// builds them, and our side on a pseudo-terminal with the peer in a thread
// on its far end.
#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/input.h"
#include "tests/xfer/xfer_support.h"
#include "xfer/crc.h"

namespace xt {

constexpr char SOH = 1, STX = 2, EOT = 4, ACK = 6, NAK = 0x15, CAN = 0x18;

inline unsigned crc16(const std::string& d) {
  unsigned c = 0;
  for (unsigned char b : d) c = UpdateCRC(c, b);
  return UpdateCRC(UpdateCRC(c, 0), 0);
}

// One block as a sender puts it on the line; `crc` false: a checksum.
inline std::string block(int num, const std::string& data, bool crc = true) {
  std::string b;
  b += data.size() == 1024 ? STX : SOH;
  b += static_cast<char>(num & 0xFF);
  b += static_cast<char>(255 - (num & 0xFF));
  b += data;
  if (crc) {
    unsigned c = crc16(data);
    b += static_cast<char>(c >> 8);
    b += static_cast<char>(c & 0xFF);
  } else {
    unsigned char s = 0;
    for (unsigned char x : data) s = static_cast<unsigned char>(s + x);
    b += static_cast<char>(s);
  }
  return b;
}

inline std::string header(const std::string& fields) {
  std::string d = fields;
  d.resize(128, '\0');
  return d;
}

// Our side on a new pseudo-terminal, the peer on its slave in a thread.
struct Rig {
  std::unique_ptr<commport> port = xt::open_port("pty");
  std::unique_ptr<Far> far;
  std::thread peer;
  Rig() {
    far = std::make_unique<Far>(port->linename());
    FlTrStat::trail().clear();
    host::clear_keys();
  }
  void run(std::function<void(Far&)> f) {
    peer = std::thread([this, f] { f(*far); });
  }
  ~Rig() {
    if (peer.joinable()) peer.join();
  }
};

// A Ymodem sender of one file with the given header fields and data, then
// the end of the batch.  Block `bad_block` goes out with a wrong check; at
// block `cancel_at` the sender gives up with CAN CAN instead.
inline void ysend(Far& f, const std::string& fields, const std::string& data, bool stream = false,
                  int bad_block = 0, int cancel_at = 0) {
  char start = stream ? 'G' : 'C';
  if (f.get(3000) != start) return;
  f.send(block(0, header(fields)));
  if (!stream && f.get(2000) != ACK) return;
  if (f.get(2000) != start) return;
  std::string p = data;
  while (p.size() % 1024) p += '\x1A';
  for (std::size_t i = 0; i * 1024 < p.size(); ++i) {
    std::string b = block(static_cast<int>(i + 1), p.substr(i * 1024, 1024));
    if (static_cast<int>(i + 1) == bad_block) b[b.size() - 1] ^= 0x55;
    if (static_cast<int>(i + 1) == cancel_at) {
      f.send(std::string(2, CAN));
      return;
    }
    f.send(b);
    if (!stream && f.get(2000) != ACK) return;
  }
  f.send(EOT);
  int a = f.get(2000);
  if (a == NAK) {
    f.send(EOT);
    a = f.get(2000);
  }
  if (a != ACK || f.get(3000) != start) return;
  f.send(block(0, header("")));
  if (!stream) f.get(2000);
}

// ---- a receiver that records what a sender sends ----------------------------

struct Block {
  char type;  // SOH, STX or EOT
  int num;
  std::string data;
  bool check_ok;
};

// A receiver that asks with `start`, checks and acknowledges every block
// (streaming: only EOT) and records it; a batch ends with the empty header,
// a single file with EOT.  `wait_ms` bounds each wait for a block.
inline std::vector<Block> record(Far& f, char start, bool batch, int wait_ms = 4000) {
  std::vector<Block> got;
  f.send(start);
  for (;;) {
    int c = f.get(wait_ms);
    if (c < 0) return got;
    if (c == EOT) {
      got.push_back({EOT, 0, "", true});
      f.send(ACK);
      if (!batch) return got;
      f.send(start);
      continue;
    }
    if (c != SOH && c != STX) continue;
    std::size_t n = c == STX ? 1024 : 128;
    std::string rest = f.read_n(2 + n + (start == NAK ? 1 : 2), wait_ms);
    if (rest.size() < 2 + n) return got;
    Block b{static_cast<char>(c), static_cast<unsigned char>(rest[0]), rest.substr(2, n), false};
    std::string chk = rest.substr(2 + n);
    if (start == NAK) {
      unsigned char s = 0;
      for (unsigned char x : b.data) s = static_cast<unsigned char>(s + x);
      b.check_ok = chk.size() == 1 && static_cast<unsigned char>(chk[0]) == s;
    } else {
      unsigned v = crc16(b.data);
      b.check_ok = chk.size() == 2 && static_cast<unsigned char>(chk[0]) == (v >> 8) &&
                   static_cast<unsigned char>(chk[1]) == (v & 0xFF);
    }
    got.push_back(b);
    if (start != 'G') f.send(ACK);  // a streaming receiver answers only EOT
    if (batch && b.num == 0) {
      if (b.data[0] == 0) return got;
      f.send(start);
    }
  }
}

inline std::string layout(const std::vector<Block>& v) {
  std::string s;
  for (const Block& b : v) {
    s += b.type == EOT ? "E" : b.type == STX ? "S" : "s";
    if (b.type != EOT) s += std::to_string(b.num) + (b.check_ok ? "" : "!");
    s += " ";
  }
  return s;
}

}  // namespace xt
