// A Ymodem-G receiver of the benchmark's own on its standard input and
// output (a pseudo-terminal): asks with "G", takes a batch of streamed 1k or
// 128-byte blocks, acknowledges each EOT, and stores the files in the
// current directory cut to their announced lengths.  No lrzsz receiver asks
// for streaming, so both senders of the benchmark are timed against this
// one.  Exit status 0 when the batch ended with its empty header.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr unsigned char SOH = 1, STX = 2, EOT = 4, ACK = 6, CAN = 0x18;

unsigned char inbuf[65536];
std::size_t inpos = 0, inlen = 0;

// One byte, or -1 when none comes within ms.
int get(int ms) {
  if (inpos == inlen) {
    pollfd p{0, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return -1;
    ssize_t n = read(0, inbuf, sizeof inbuf);
    if (n <= 0) return -1;
    inpos = 0;
    inlen = static_cast<std::size_t>(n);
  }
  return inbuf[inpos++];
}

void put(unsigned char c) {
  if (write(1, &c, 1) != 1) std::exit(2);
}

unsigned crc16(const unsigned char* p, std::size_t n) {
  unsigned c = 0;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= static_cast<unsigned>(p[i]) << 8;
    for (int k = 0; k < 8; ++k) c = (c & 0x8000) ? ((c << 1) ^ 0x1021) : (c << 1);
    c &= 0xFFFF;
  }
  return c;
}

// One block: its number, data and size; 0 for EOT, -1 on an error.
int block(unsigned char* data, std::size_t& size, int& num) {
  int c = get(10000);
  if (c == EOT) return 0;
  if (c != SOH && c != STX) return -1;
  size = c == STX ? 1024 : 128;
  int a = get(5000), b = get(5000);
  if (a < 0 || b < 0 || a + b != 255) return -1;
  num = a;
  for (std::size_t i = 0; i < size; ++i) {
    int d = get(5000);
    if (d < 0) return -1;
    data[i] = static_cast<unsigned char>(d);
  }
  int hi = get(5000), lo = get(5000);
  if (hi < 0 || lo < 0 || static_cast<unsigned>(hi << 8 | lo) != crc16(data, size)) return -1;
  return 1;
}

int fail() {
  for (int i = 0; i < 2; ++i) put(CAN);
  return 1;
}

}  // namespace

int main() {
  unsigned char data[1024];
  for (;;) {
    put('G');
    std::size_t size = 0;
    int num = -1;
    if (block(data, size, num) != 1 || num != 0) return fail();
    std::string name(reinterpret_cast<char*>(data), strnlen(reinterpret_cast<char*>(data), size));
    if (name.empty()) return 0;
    long long left = std::atoll(reinterpret_cast<char*>(data) + name.size() + 1);
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return fail();
    put('G');
    int expect = 1;
    for (;;) {
      int r = block(data, size, num);
      if (r < 0 || (r == 1 && num != (expect & 0xFF))) {
        std::fclose(f);
        return fail();
      }
      if (r == 0) break;
      ++expect;
      std::size_t n = static_cast<long long>(size) < left ? size : static_cast<std::size_t>(left);
      if (n && std::fwrite(data, 1, n, f) != n) return fail();
      left -= static_cast<long long>(n);
    }
    std::fclose(f);
    put(ACK);
  }
}
