// The port's cost per byte against minimal loops of system calls on the same
// kind of line, measured in the same run:
//   receive     exec:cat FILE read byte by byte with >>, against read() calls
//               on a pseudo-terminal that cat writes the same file to;
//   send        bytes through << to a program that discards them, against
//               4 KiB write() calls to the same program;
//   turnaround  one byte to cat and its answer back, against a blocking
//               write/read pair on a pseudo-terminal to cat.
// Brief by default; full size with VYX_BENCH_FULL=1, where each figure is
// the median of five runs of each side, taken in turn, since single runs
// swing with the machine's load.  Prints ratios (ours over the peer's
// speed); never fails on a timing.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "comm/commport.h"
#include "comm/portlines.h"

namespace {

double secs() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A program on a fresh raw pseudo-terminal; the master is blocking.
struct ptychild {
  int master = -1;
  pid_t pid = -1;
  explicit ptychild(const std::string& cmd) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master);
    unlockpt(master);
    std::string slave = ptsname(master);
    int s = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    termios t;
    tcgetattr(s, &t);
    cfmakeraw(&t);
    tcsetattr(s, TCSANOW, &t);
    pid = fork();
    if (pid == 0) {
      setsid();
      dup2(s, 0);
      dup2(s, 1);
      dup2(s, 2);
      ::close(s);
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(s);
  }
  ~ptychild() {
    ::close(master);
    kill(pid, SIGHUP);
    int st;
    waitpid(pid, &st, 0);
  }
  bool read_exact(char* p, std::size_t n) {
    while (n) {
      ssize_t k = ::read(master, p, n);
      if (k <= 0) {
        if (k < 0 && errno == EINTR) continue;
        return false;
      }
      p += k;
      n -= static_cast<std::size_t>(k);
    }
    return true;
  }
};

std::unique_ptr<commport> open_port(const std::string& line) {
  set_port_line(1, line);
  auto p = std::make_unique<commport>(1, 9600, 0, 8, 1);
  if (!p->Active) {
    std::fprintf(stderr, "cannot open %s: %s\n", line.c_str(), p->lasterror().c_str());
    std::exit(1);
  }
  p->settmot(50);
  return p;
}

void report(const char* what, double ours, double peer, const char* unit, double scale) {
  std::printf("%-11s ours %10.1f %s   peer %10.1f %s   ratio %.2f\n", what, scale / ours, unit,
              scale / peer, unit, peer / ours);
}

double receive_ours(const std::string& file, std::size_t n) {
  double t0 = secs();
  auto p = open_port("exec:cat " + file);
  commport& port = *p;
  std::size_t got = 0;
  unsigned sum = 0;
  char c;
  while (got < n) {
    port >> c;
    if (port.TimeOut) break;
    sum += static_cast<unsigned char>(c);
    ++got;
  }
  double t = secs() - t0;
  if (got != n) std::fprintf(stderr, "receive: %zu of %zu bytes\n", got, n);
  if (sum == 1) std::puts("");
  return t;
}

double receive_peer(const std::string& file, std::size_t n) {
  double t0 = secs();
  ptychild ch("exec cat " + file);
  static char buf[65536];
  std::size_t got = 0;
  while (got < n) {
    ssize_t k = ::read(ch.master, buf, sizeof buf);
    if (k <= 0) {
      if (k < 0 && errno == EINTR) continue;
      break;
    }
    got += static_cast<std::size_t>(k);
  }
  return secs() - t0;
}

double send_ours(std::size_t n) {
  double t0 = secs();
  auto p = open_port("exec:head -c " + std::to_string(n) + " >/dev/null; echo done");
  commport& port = *p;
  for (std::size_t i = 0; i < n; ++i) {
    char c = static_cast<char>(i);
    port << c;
  }
  char r[5] = {};
  for (int i = 0; i < 4; ++i) port >> r[i];
  double t = secs() - t0;
  if (std::strcmp(r, "done") != 0) std::fprintf(stderr, "send: no answer (%s)\n", r);
  return t;
}

double send_peer(std::size_t n) {
  double t0 = secs();
  ptychild ch("head -c " + std::to_string(n) + " >/dev/null; echo done");
  static char buf[4096];
  for (std::size_t i = 0; i < sizeof buf; ++i) buf[i] = static_cast<char>(i);
  std::size_t sent = 0;
  while (sent < n) {
    std::size_t m = n - sent < sizeof buf ? n - sent : sizeof buf;
    ssize_t k = ::write(ch.master, buf, m);
    if (k <= 0) {
      if (k < 0 && errno == EINTR) continue;
      break;
    }
    sent += static_cast<std::size_t>(k);
  }
  char r[5] = {};
  ch.read_exact(r, 4);
  return secs() - t0;
}

double turn_ours(int times) {
  auto p = open_port("exec:cat");
  commport& port = *p;
  double t0 = secs();
  for (int i = 0; i < times; ++i) {
    char c = static_cast<char>('a' + i % 26), r = 0;
    port << c;
    port >> r;
    if (port.TimeOut || r != c) {
      std::fprintf(stderr, "turnaround: lost answer %d\n", i);
      break;
    }
  }
  return secs() - t0;
}

double turn_peer(int times) {
  ptychild ch("exec cat");
  double t0 = secs();
  for (int i = 0; i < times; ++i) {
    char c = static_cast<char>('a' + i % 26), r = 0;
    if (::write(ch.master, &c, 1) != 1 || !ch.read_exact(&r, 1) || r != c) break;
  }
  return secs() - t0;
}

// The median times of `reps` runs of each, peer and ours in turn.
void measure(int reps, const std::function<double()>& peer, const std::function<double()>& ours,
             double& tp, double& to) {
  std::vector<double> p, o;
  for (int i = 0; i < reps; ++i) {
    p.push_back(peer());
    o.push_back(ours());
  }
  std::sort(p.begin(), p.end());
  std::sort(o.begin(), o.end());
  tp = p[p.size() / 2];
  to = o[o.size() / 2];
}

}  // namespace

int main() {
  const bool full = std::getenv("VYX_BENCH_FULL") != nullptr &&
                    std::string(std::getenv("VYX_BENCH_FULL")) == "1";
  const std::size_t bytes = full ? (64u << 20) : (4u << 20);
  const int turns = full ? 10000 : 1000;
  const int reps = full ? 5 : 1;
  std::signal(SIGPIPE, SIG_IGN);

  char dir[] = "/tmp/vyxbenchXXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::string file = std::string(dir) + "/data";
  {
    FILE* f = std::fopen(file.c_str(), "wb");
    std::string block(1 << 16, 0);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 13 + i / 7);
    for (std::size_t w = 0; w < bytes; w += block.size()) std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
  }

  std::printf("comm bench, %zu MiB, %d turnarounds, median of %d%s\n", bytes >> 20, turns, reps,
              full ? "" : " (brief)");
  double rp, ro, sp, so, tp, to;
  measure(reps, [&] { return receive_peer(file, bytes); }, [&] { return receive_ours(file, bytes); }, rp, ro);
  report("receive", ro, rp, "MB/s", bytes / 1e6);
  measure(reps, [&] { return send_peer(bytes); }, [&] { return send_ours(bytes); }, sp, so);
  report("send", so, sp, "MB/s", bytes / 1e6);
  measure(reps, [&] { return turn_peer(turns); }, [&] { return turn_ours(turns); }, tp, to);
  report("turnaround", to, tp, "k/s ", turns / 1e3);

  std::remove(file.c_str());
  rmdir(dir);
  return 0;
}
