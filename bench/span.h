// The span file the line simulator writes with --span: for each direction,
// the bytes moved and the times at which 5% and 95% of them had gone
// through (the steady part of a transfer).
#pragma once

#include <fstream>
#include <string>

struct Span {
  long bytes = 0;
  double t5 = 0, t95 = 0;
  bool ok() const { return bytes > 0 && t95 > t5; }
};

// The line of direction `dir` ("a>b" or "b>a") of the span file `path`.
inline Span read_span(const std::string& path, const char* dir) {
  Span s;
  std::ifstream f(path);
  std::string d;
  long n;
  double a, b;
  while (f >> d >> n >> a >> b)
    if (d == dir) s = {n, a, b};
  return s;
}
