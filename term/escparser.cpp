// The collection front end of both decoders and the cursor movements they
// share.  Everything here is driven by bytes from the line, so every index is
// bounded by the 20 positions of STR and every number saturates.
#include "term/escparser.h"

#include <cstring>

#include "term/textplane.h"

namespace escparse {

namespace {
// Far beyond any window, small enough that n * cell size never overflows.
constexpr long kSaturate = 1000000;

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

int number(const char* s, int pos) {
  while (pos < kStrLen && is_space(s[pos])) ++pos;
  bool neg = false;
  if (pos < kStrLen && (s[pos] == '+' || s[pos] == '-')) {
    neg = s[pos] == '-';
    ++pos;
  }
  long v = 0;
  while (pos < kStrLen && s[pos] >= '0' && s[pos] <= '9') {
    v = v * 10 + (s[pos] - '0');
    if (v > kSaturate) v = kSaturate;
    ++pos;
  }
  return static_cast<int>(neg ? -v : v);
}

int after_semicolon(const char* s, int from) {
  for (int i = from; i < kStrLen && s[i] != 0; ++i)
    if (s[i] == ';') return i + 1;
  return -1;
}

}  // namespace escparse

void textplane::reset_collect() {
  STR[0] = 0;
  REscSeq = 0;
  SIndex = 0;
}

bool textplane::collect(char c) {
  constexpr int last = escparse::kStrLen - 1;
  if (REscSeq == 1) {
    if (SIndex < last) ++SIndex;
    STR[SIndex] = c;
    if (!escparse::is_final(c)) return false;
    if (SIndex < last) ++SIndex;
    STR[SIndex] = 0;
    --SIndex;
    REscSeq = 0;
    return true;
  }
  if (c == 27) {
    REscSeq = 1;
    SIndex = 0;
    std::memset(STR, 0, sizeof STR);
    STR[0] = 27;
    return false;
  }
  STR[0] = c;
  STR[1] = 0;
  return true;
}

int textplane::param(int k) const {
  if (k == 0) return escparse::number(STR, 2);
  int pos = escparse::after_semicolon(STR, 0);
  return pos < 0 ? 0 : escparse::number(STR, pos);
}

// The cursor is held as the reference point of its cell, in pixels; every
// movement stops on the window's edge.
void textplane::pull_back() {
  const long xlim = X + Width - Cw / 2;
  const long ylim = Y + Height - Ch / 2;
  long x = CsrX, y = CsrY;
  if (x > xlim) x -= ((x - xlim + Cw - 1) / Cw) * Cw;
  if (y > ylim) y -= ((y - ylim + Ch - 1) / Ch) * Ch;
  // A width of one pixel short of another column would leave the cursor just
  // outside the grid of cells; keep it on the last whole column and row.
  if (Cols > 0 && x > X + (Cols - 1) * Cw + Cw / 2 - 1) x = X + (Cols - 1) * Cw + Cw / 2 - 1;
  if (Rows > 0 && y > Y + (Rows - 1) * Ch + Ch / 2) y = Y + (Rows - 1) * Ch + Ch / 2;
  CsrX = static_cast<int>(x);
  CsrY = static_cast<int>(y);
}

void textplane::csr_up(int n) {
  long y = CsrY - static_cast<long>(n < 1 ? 1 : n) * Ch;
  if (y < Y + Ch / 2) y = Y + Ch / 2;
  CsrY = static_cast<int>(y);
}

void textplane::csr_down(int n) {
  long y = CsrY + static_cast<long>(n < 1 ? 1 : n) * Ch;
  const long ylim = Y + Height - Ch / 2;
  if (y > ylim) y -= ((y - ylim + Ch - 1) / Ch) * Ch;
  CsrY = static_cast<int>(y);
  pull_back();
}

void textplane::csr_right(int n) {
  long x = CsrX + static_cast<long>(n < 1 ? 1 : n) * Cw;
  const long xlim = X + Width - Cw / 2;
  if (x > xlim) x -= ((x - xlim + Cw - 1) / Cw) * Cw;
  CsrX = static_cast<int>(x);
  pull_back();
}

void textplane::csr_left(int n) {
  long x = CsrX - static_cast<long>(n < 1 ? 1 : n) * Cw;
  if (x < X + Cw / 2 - 1) x = X + Cw / 2 - 1;
  CsrX = static_cast<int>(x);
}

void textplane::csr_pos(int n, int m) {
  long row = n >= 2 ? n - 1 : 0;
  long col = m >= 1 ? m - 1 : 0;
  CsrY = static_cast<int>(Y + row * Ch + Ch / 2);
  CsrX = static_cast<int>(X + col * Cw + Cw / 2 - 1);
  pull_back();
}
