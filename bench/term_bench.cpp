// Throughput of the terminal text plane with its decoders, drawing every
// cell on the (headless) surface, against libvterm taking the same bytes into
// its screen, for the streams of bench/termstreams.h: the BBS mix through
// the ANSI decoder, the full-screen Unix mix through the VT100 decoder and
// the older scrolling listing through both.
//
//   term_bench [--bytes N] [--reps N] [--stream bbs|unix|listing] [--no-peer]
//              [--write-stream FILE]
//
// Brief by default (1 MiB a stream); VYX_BENCH_FULL=1 uses 16 MiB.
// --stream runs one stream only; --write-stream writes it (the BBS mix
// unless --stream says otherwise) to FILE and exits, for feeding the whole
// program.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/termstreams.h"
#include "host/graphics.h"
#include "term/textplane.h"

#include <vterm.h>

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

constexpr std::size_t kChunk = 4096;  // what one read from a line brings

// One run of the stream through our plane: seconds.
double run_textplane(const std::string& s, int emulation) {
  cleardevice();
  textplane tp(0, 17, 640, 445, 15, 0);
  tp.show();
  tp.setcsr(1);
  tp.settermem(emulation);
  auto t0 = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < s.size(); i += kChunk) tp.write(s.data() + i, std::min(kChunk, s.size() - i));
  return seconds_since(t0);
}

// One run of the stream into libvterm's screen: seconds.
double run_vterm(const std::string& s, bool utf8) {
  VTerm* vt = vterm_new(55, 80);
  vterm_set_utf8(vt, utf8 ? 1 : 0);
  VTermScreen* scr = vterm_obtain_screen(vt);
  vterm_screen_reset(scr, 1);
  auto t0 = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < s.size(); i += kChunk)
    vterm_input_write(vt, s.data() + i, std::min(kChunk, s.size() - i));
  const double t = seconds_since(t0);
  vterm_free(vt);
  return t;
}

struct Stream {
  const char* name;
  std::string (*make)(std::size_t);
  int emulation;  // 1 ANSI, 2 VT100
};

const Stream kStreams[] = {{"bbs", termstreams::bbs, 1},
                           {"unix", termstreams::unix_screen, 2},
                           {"listing", termstreams::listing, 1},
                           {"listing", termstreams::listing, 2}};

}  // namespace

int main(int argc, char** argv) {
  const char* full = std::getenv("VYX_BENCH_FULL");
  const bool is_full = full && std::strcmp(full, "1") == 0;
  std::size_t bytes = is_full ? (16u << 20) : (1u << 20);
  int reps = is_full ? 3 : 5;
  const char* out = nullptr;
  const char* only = nullptr;
  bool skip_peer = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--bytes") && i + 1 < argc)
      bytes = std::strtoul(argv[++i], nullptr, 10);
    else if (!std::strcmp(argv[i], "--reps") && i + 1 < argc)
      reps = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--stream") && i + 1 < argc)
      only = argv[++i];
    else if (!std::strcmp(argv[i], "--no-peer"))
      skip_peer = true;
    else if (!std::strcmp(argv[i], "--write-stream") && i + 1 < argc)
      out = argv[++i];
    else {
      std::fprintf(stderr,
                   "usage: %s [--bytes N] [--reps N] [--stream bbs|unix|listing] [--no-peer] "
                   "[--write-stream FILE]\n",
                   argv[0]);
      return 2;
    }
  }
  if (reps < 1) reps = 1;
  if (out) {
    const Stream* st = &kStreams[0];
    for (const Stream& k : kStreams)
      if (only && !std::strcmp(k.name, only)) {
        st = &k;
        break;
      }
    const std::string s = st->make(bytes);
    FILE* f = std::fopen(out, "wb");
    if (!f || std::fwrite(s.data(), 1, s.size(), f) != s.size() || std::fclose(f) != 0) {
      std::perror(out);
      return 1;
    }
    std::printf("wrote %zu bytes of the %s stream to %s\n", s.size(), st->name, out);
    return 0;
  }

  std::printf("term bench: %zu bytes a stream, best of %d\n", bytes, reps);
  double first_rate = 0;
  for (const Stream& st : kStreams) {
    if (only && std::strcmp(st.name, only) != 0) continue;
    const std::string s = st.make(bytes);
    // The two sides take turns, so that a busy spell of the machine falls
    // on both alike; the best run of each counts.
    double ours_t = 1e30, theirs_t = 1e30;
    for (int k = 0; k < reps; ++k) {
      ours_t = std::min(ours_t, run_textplane(s, st.emulation));
      if (!skip_peer) theirs_t = std::min(theirs_t, run_vterm(s, st.emulation == 2));
    }
    const double ours = static_cast<double>(s.size()) / ours_t;
    if (first_rate == 0) first_rate = ours;
    const char* emu = st.emulation == 1 ? "ANSI" : "VT100";
    std::printf("%-8s %-5s textplane, drawing every cell: %7.1f MB/s", st.name, emu, ours / 1e6);
    if (!skip_peer) {
      const double theirs = static_cast<double>(s.size()) / theirs_t;
      std::printf("   libvterm screen: %7.1f MB/s   ratio %.2f", theirs / 1e6, ours / theirs);
    }
    std::printf("\n");
  }
  // The first stream run: what the whole-program benchmark compares with.
  std::printf("decoder_bytes_per_sec %.0f\n", first_rate);
  return 0;
}
