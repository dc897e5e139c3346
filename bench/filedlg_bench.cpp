// The file dialog on a large directory: reading and sorting both lists, the
// dialog opening on it, and scrolling it to the end and back by keys, on
// the (headless) surface.  The peer is ls listing the same directory in the
// same run.
//
//   filedlg_bench [--files N] [--reps N]
//
// Brief by default (2,000 files); VYX_BENCH_FULL=1 uses 20,000.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/dirlists.h"
#include "gui/filedlg.h"
#include "host/graphics.h"
#include "host/input.h"

namespace fs = std::filesystem;

namespace {

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <class F>
double median_ms(int reps, F f) {
  std::vector<double> t;
  for (int i = 0; i < reps; ++i) {
    const double a = now_ms();
    f();
    t.push_back(now_ms() - a);
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const char* full = std::getenv("VYX_BENCH_FULL");
  int files = full && *full == '1' ? 20000 : 2000, reps = 5;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--files")) files = std::atoi(argv[++i]);
    if (!std::strcmp(argv[i], "--reps")) reps = std::atoi(argv[++i]);
  }
  char tmpl[] = "/tmp/vyx-filedlg-bench-XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  for (int i = 0; i < files; ++i) std::ofstream(dir / ("capture-" + std::to_string(i * 7919 % 100003) + ".log"));
  for (int i = 0; i < 50; ++i) fs::create_directory(dir / ("dir" + std::to_string(i)));
  const std::string d = dir.string() + "/";

  int gd = VGA, gm = VGAHI;
  initgraph(&gd, &gm, "");

  int n = 0, nd = 0;
  const double lists = median_ms(reps, [&] {
    getfiles(d, "*.*", n);
    getdirs(d, nd);
  });
  const std::string cmd = "ls -1 '" + d + "' > /dev/null";
  const double ls = median_ms(reps, [&] {
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "ls failed\n");
  });

  const fs::path before = fs::current_path();
  fs::current_path(dir);
  const double open = median_ms(reps, [] {
    host::push_key(27);
    browse();
  });
  // Tab to the file list, End, back to the top a page at a time, Esc.
  const int pages = files / 15 + 1;
  const double scroll = median_ms(reps, [pages] {
    host::push_key(9);
    host::push_key(256 + 79);
    for (int i = 0; i < pages; ++i) host::push_key(256 + 73);
    host::push_key(27);
    browse();
  });
  fs::current_path(before);
  fs::remove_all(dir);

  std::printf("file dialog, %d files (%d listed) and %d directory entries:\n", files, n, nd);
  std::printf("  both lists read and sorted: %.1f ms; ls -1 of the same directory: %.1f ms; ratio %.2f\n",
              lists, ls, ls > 0 ? lists / ls : 0.0);
  std::printf("  dialog opened and closed: %.1f ms (%.2f x ls)\n", open, ls > 0 ? open / ls : 0.0);
  std::printf("  End, then %d PgUp to the top: %.1f ms, %.2f ms a page\n", pages, scroll,
              (scroll - open) / (pages + 1));
  return n == files ? 0 : 1;
}
