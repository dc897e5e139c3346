// The stream operators and token readers of the port, over the ring and
// the collection of commreader.cpp.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "comm/commport.h"

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Returns the next byte without taking it. A failed wait also returns 0, so callers must test
// TimeOut to tell it from a received NUL. COMM_Buffer_Head indexes the byte taken last, which puts
// the next one at Head + 1, wrapped.
char commport::peek() {
  Burst = false;
  if (PendingOut) flushout();
  if (COMM_Buffer_Size.load() == 0 && !waitbyte()) {
    TimeOut = 1;
    return 0;
  }
  TimeOut = 0;
  unsigned i = COMM_Buffer_Head + 1;
  if (i == COMM_Buffer_MaxSize) i = 0;
  return COMM_Buffer[i];
}

// Keeps waiting until n bytes are copied or a wait fails. After a failure TimeOut is 1 and the
// return value says how much of p is filled.
std::size_t commport::readrun(char* p, std::size_t n) {
  std::size_t got = 0;
  Burst = false;
  while (got < n) {
    if (PendingOut) flushout();
    unsigned avail = COMM_Buffer_Size.load();
    if (avail == 0) {
      if (!waitbyte()) {
        TimeOut = 1;
        return got;
      }
      continue;
    }
    TimeOut = 0;
    std::size_t k = n - got < avail ? n - got : avail;
    std::size_t done = 0;
    while (done < k) {
      unsigned i = COMM_Buffer_Head + 1;
      if (i == COMM_Buffer_MaxSize) i = 0;
      // A run that crosses the end of the ring is copied in two pieces. With a ring of 10, Head 7
      // and k 4, the first pass copies slots 8 and 9, the second slots 0 and 1, and Head ends at
      // 1.
      std::size_t seg = COMM_Buffer_MaxSize - i;
      if (seg > k - done) seg = k - done;
      std::memcpy(p + got + done, COMM_Buffer + i, seg);
      COMM_Buffer_Head = static_cast<unsigned>(i + seg - 1);
      done += seg;
    }
    consumed(static_cast<unsigned>(k));
    got += k;
  }
  TimeOut = 0;
  return got;
}

// Neither waits nor takes anything. The count stops at the end of the array, so bytes that wrapped
// to its start appear in the next call, after takerun().
std::size_t commport::lookrun(const char** p) {
  unsigned avail = COMM_Buffer_Size.load();
  unsigned i = COMM_Buffer_Head + 1;
  if (i == COMM_Buffer_MaxSize) i = 0;
  *p = COMM_Buffer + i;
  if (avail == 0) return 0;
  unsigned seg = COMM_Buffer_MaxSize - i;
  return avail < seg ? avail : seg;
}

// n must not exceed what lookrun() returned; one subtraction is then enough to wrap the index.
void commport::takerun(std::size_t n) {
  if (n == 0) return;
  unsigned i = COMM_Buffer_Head + static_cast<unsigned>(n);
  if (i >= COMM_Buffer_MaxSize) i -= COMM_Buffer_MaxSize;
  COMM_Buffer_Head = i;
  consumed(static_cast<unsigned>(n));
}

commport& commport::operator>>(char& c) {
  Burst = false;
  if (PendingOut) flushout();
  if (COMM_Buffer_Size.load() == 0 && !waitbyte()) {
    // c keeps its old value here, so TimeOut is the caller's sign that nothing was read.
    TimeOut = 1;
    return *this;
  }
  TimeOut = 0;
  unsigned i = COMM_Buffer_Head + 1;
  if (i == COMM_Buffer_MaxSize) i = 0;
  COMM_Buffer_Head = i;
  c = COMM_Buffer[i];
  consumed(1);
  return *this;
}

// Peeks before taking, so the whitespace that ends a token stays in the ring. At most cap - 1
// characters are stored; the rest of a longer token is left for the next read.
commport& commport::readtoken(char* s, std::size_t cap) {
  if (!s || cap == 0) return *this;
  std::size_t n = 0;
  char c = 0;
  for (;;) {
    char p = peek();
    if (TimeOut || !is_space(p)) break;
    *this >> c;
  }
  while (!TimeOut && n + 1 < cap) {
    char p = peek();
    if (TimeOut || is_space(p)) break;
    *this >> c;
    s[n++] = c;
  }
  s[n] = 0;
  return *this;
}

commport& commport::operator>>(char* s) { return readtoken(s, TokenMax); }

namespace {
// Reads an optional sign and then bytes accepted by `more`, at most `limit`
// characters in all, after skipping whitespace.
template <class More>
std::string numtext(commport& p, std::size_t limit, More more) {
  std::string t;
  char c = 0;
  for (;;) {
    char n = p.peek();
    if (p.TimeOut || !is_space(n)) break;
    p >> c;
  }
  char n = p.peek();
  if (!p.TimeOut && (n == '+' || n == '-') && t.size() < limit) {
    p >> c;
    t += c;
  }
  while (t.size() < limit) {
    n = p.peek();
    if (p.TimeOut || !more(n)) break;
    p >> c;
    t += c;
  }
  return t;
}
}  // namespace

// The value wraps to 16 bits: "40000" gives -25536. Input without digits gives 0. The limit of 8
// characters includes the sign, and further digits stay in the ring.
commport& commport::operator>>(int& v) {
  std::string t = numtext(*this, 8, is_digit);
  long x = std::strtol(t.c_str(), nullptr, 10);
  v = static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long>(x) & 0xFFFFu));
  return *this;
}

commport& commport::operator>>(long& v) {
  std::string t = numtext(*this, 15, is_digit);
  long long x = std::strtoll(t.c_str(), nullptr, 10);
  v = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(x) & 0xFFFFFFFFu));
  return *this;
}

commport& commport::operator>>(double& v) {
  std::string t = numtext(*this, 29, [](char c) {
    return is_digit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
  });
  v = std::strtod(t.c_str(), nullptr);
  return *this;
}

// A text is collected whole and handed on once.
void commport::sendtext(const char* s) {
  if (!s) return;
  for (; *s; ++s) put(*s);  // each byte whatever became of the one before
  sent();
}

commport& commport::operator<<(char* s) {
  sendtext(s);
  return *this;
}
commport& commport::operator<<(const char* s) {
  sendtext(s);
  return *this;
}
// Goes by length, so NUL bytes inside the string are sent too, unlike with the char* forms.
commport& commport::operator<<(const std::string& s) {
  for (char c : s) put(c);
  sent();
  return *this;
}
// The cast selects the const overload; without it this operator would call itself without end.
commport& commport::operator<<(int& v) { return *this << static_cast<const int&>(v); }
commport& commport::operator<<(long& v) { return *this << static_cast<const long&>(v); }
commport& commport::operator<<(double& v) { return *this << static_cast<const double&>(v); }
commport& commport::operator<<(const int& v) {
  char b[32];
  std::snprintf(b, sizeof b, "%d", v);
  sendtext(b);
  return *this;
}
commport& commport::operator<<(const long& v) {
  char b[32];
  std::snprintf(b, sizeof b, "%ld", v);
  sendtext(b);
  return *this;
}
commport& commport::operator<<(const double& v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.7g", v);
  sendtext(b);
  return *this;
}
