// Throughput of the terminal text plane with its ANSI decoder, drawing every
// cell on the (headless) surface, against libvterm taking the same bytes into
// its screen.  The stream is deterministic remote output: text with colour
// changes, full-screen forms drawn with cursor positioning and line-drawing
// characters, status-line updates and long runs that scroll.
//
//   term_bench [--bytes N] [--reps N] [--no-peer] [--write-stream FILE]
//
// Brief by default (1 MiB); VYX_BENCH_FULL=1 uses 16 MiB.  --write-stream
// writes the stream to FILE and exits, for feeding the whole program.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/graphics.h"
#include "term/textplane.h"

#include <vterm.h>

namespace {

struct Rng {
  uint64_t s;
  uint32_t next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(s >> 33);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

const char* const kWords[] = {"the",    "system", "file",  "transfer", "modem",  "line",   "connect",
                              "baud",   "error",  "ready", "message",  "board",  "user",   "upload",
                              "a",      "of",     "to",    "and",      "login",  "mail",   "directory",
                              "status", "data",   "block", "packet",   "remote", "host",   "terminal"};
constexpr int kNumWords = sizeof kWords / sizeof kWords[0];

void sgr(std::string& s, int a, int b) {
  s += "\x1b[" + std::to_string(a) + ";" + std::to_string(b) + "m";
}
void pos(std::string& s, int row, int col) {
  s += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

// Lines of words, some coloured, scrolling the screen.
void text_run(std::string& s, Rng& r, int lines) {
  for (int l = 0; l < lines; ++l) {
    int width = 20 + r.below(58), col = 0;
    while (col < width) {
      if (r.below(12) == 0) sgr(s, r.below(2), 30 + r.below(8));
      const char* w = kWords[r.below(kNumWords)];
      s += w;
      s += ' ';
      col += static_cast<int>(std::strlen(w)) + 1;
    }
    s += "\r\n";
  }
}

// A form: clear, a double-lined frame, fields at positions.
void form(std::string& s, Rng& r) {
  s += "\x1b[2J";
  sgr(s, 1, 36);
  const int top = 2 + r.below(10), left = 2 + r.below(20), h = 8 + r.below(20), w = 30 + r.below(40);
  pos(s, top, left);
  s += '\xc9';
  s.append(static_cast<std::size_t>(w - 2), '\xcd');
  s += '\xbb';
  for (int k = 1; k < h - 1; ++k) {
    pos(s, top + k, left);
    s += '\xba';
    sgr(s, 0, 37);
    s += "\x1b[44m";
    for (int c = 0; c < w - 2; ++c) s += static_cast<char>(c % 9 == 0 ? '\xb3' : 'a' + (c + k) % 26);
    s += "\x1b[40m";
    sgr(s, 1, 36);
    s += '\xba';
  }
  pos(s, top + h - 1, left);
  s += '\xc8';
  s.append(static_cast<std::size_t>(w - 2), '\xcd');
  s += '\xbc';
  for (int f = 0; f < 6; ++f) {
    pos(s, top + 1 + r.below(h - 2), left + 2 + r.below(w / 2));
    sgr(s, 1, 33);
    s += "Field ";
    s += std::to_string(r.below(1000));
    s += "\x1b[K";
  }
  sgr(s, 0, 37);
  pos(s, 55, 1);
}

void status(std::string& s, Rng& r) {
  s += "\x1b[s";
  pos(s, 1, 60);
  s += "\x1b[47m\x1b[30m " + std::to_string(10 + r.below(14)) + ":" + std::to_string(10 + r.below(50)) +
       " online \x1b[40m\x1b[37m\x1b[u";
}

std::string make_stream(std::size_t n) {
  Rng r{12345};
  std::string s;
  s.reserve(n + 8192);
  while (s.size() < n) {
    switch (r.below(10)) {
      case 0: form(s, r); break;
      case 1: status(s, r); break;
      case 2: text_run(s, r, 200 + r.below(400)); break;  // a long listing
      default: text_run(s, r, 5 + r.below(30)); break;
    }
  }
  s.resize(n);
  return s;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

constexpr std::size_t kChunk = 4096;  // what one read from a line brings

double run_textplane(const std::string& s, int reps, int emulation) {
  double best = 1e30;
  for (int k = 0; k < reps; ++k) {
    cleardevice();
    textplane tp(0, 17, 640, 445, 15, 0);
    tp.show();
    tp.setcsr(1);
    tp.settermem(emulation);
    auto t0 = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < s.size(); i += kChunk)
      tp.write(s.data() + i, std::min(kChunk, s.size() - i));
    double t = seconds_since(t0);
    if (t < best) best = t;
  }
  return static_cast<double>(s.size()) / best;
}

double run_vterm(const std::string& s, int reps) {
  double best = 1e30;
  for (int k = 0; k < reps; ++k) {
    VTerm* vt = vterm_new(55, 80);
    vterm_set_utf8(vt, 0);
    VTermScreen* scr = vterm_obtain_screen(vt);
    vterm_screen_reset(scr, 1);
    auto t0 = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < s.size(); i += kChunk)
      vterm_input_write(vt, s.data() + i, std::min(kChunk, s.size() - i));
    double t = seconds_since(t0);
    vterm_free(vt);
    if (t < best) best = t;
  }
  return static_cast<double>(s.size()) / best;
}

}  // namespace

int main(int argc, char** argv) {
  const char* full = std::getenv("VYX_BENCH_FULL");
  const bool is_full = full && std::strcmp(full, "1") == 0;
  std::size_t bytes = is_full ? (16u << 20) : (1u << 20);
  int reps = is_full ? 3 : 5;
  const char* out = nullptr;
  bool skip_peer = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--bytes") && i + 1 < argc)
      bytes = std::strtoul(argv[++i], nullptr, 10);
    else if (!std::strcmp(argv[i], "--reps") && i + 1 < argc)
      reps = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--no-peer"))
      skip_peer = true;
    else if (!std::strcmp(argv[i], "--write-stream") && i + 1 < argc)
      out = argv[++i];
    else {
      std::fprintf(stderr, "usage: %s [--bytes N] [--reps N] [--no-peer] [--write-stream FILE]\n", argv[0]);
      return 2;
    }
  }
  if (reps < 1) reps = 1;
  const std::string s = make_stream(bytes);
  if (out) {
    FILE* f = std::fopen(out, "wb");
    if (!f || std::fwrite(s.data(), 1, s.size(), f) != s.size() || std::fclose(f) != 0) {
      std::perror(out);
      return 1;
    }
    std::printf("wrote %zu bytes to %s\n", s.size(), out);
    return 0;
  }

  std::printf("term bench: %zu bytes of remote output, best of %d\n", s.size(), reps);
  const double ours = run_textplane(s, reps, 1);
  std::printf("textplane ANSI, drawing every cell: %.1f MB/s\n", ours / 1e6);
  const double vt = run_textplane(s, reps, 2);
  std::printf("textplane VT100, same bytes:        %.1f MB/s\n", vt / 1e6);
  if (skip_peer) {
    std::printf("decoder_bytes_per_sec %.0f\n", ours);
    return 0;
  }
  const double theirs = run_vterm(s, reps);
  std::printf("libvterm screen:                    %.1f MB/s\n", theirs / 1e6);
  std::printf("ratio textplane / libvterm: %.2f\n", ours / theirs);
  std::printf("decoder_bytes_per_sec %.0f\n", ours);
  return 0;
}
