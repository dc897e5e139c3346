// A line between two pseudo-terminals, for tests and benchmarks: it can hold
// the bytes to a given rate (10 bits a byte, each direction on its own),
// drop bytes and flip one bit of a byte at given probabilities from a seed,
// and stop after a time limit.
//
//   linesim [options]                     two new pseudo-terminals; their
//                                          names are printed as "A name" and
//                                          "B name", then bytes are relayed
//   linesim [options] -b CMD              CMD on a new pseudo-terminal, the
//                                          other side being our stdin/stdout
//   linesim [options] -a CMD -b CMD       both commands, each on its own
//
// Options: --rate BPS (0: no limit), --drop P, --flip P (per byte, 0..1),
// --seed N, --time-limit SECONDS, --stats (counts on stderr at the end),
// --errors ab|ba|both (which directions get the errors; both by default),
// --trace FILE (what each side sent, with times, for looking into a run),
// --span FILE (bytes each way and when 5% and 95% of them had gone through).
//
// Exit status: that of the commands (the first that failed), 124 when the
// time limit ended the run, 2 on a usage error.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

using clk = std::chrono::steady_clock;

double now_s() {
  return std::chrono::duration<double>(clk::now().time_since_epoch()).count();
}

int g_sigpipe[2] = {-1, -1};

void on_signal(int sig) {
  int e = errno;
  char c = static_cast<char>(sig);
  if (write(g_sigpipe[1], &c, 1) < 0) {
  }
  errno = e;
}

void nonblock(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A new pseudo-terminal in raw mode: the master (non-blocking) and the
// slave's name.
int open_pty(std::string& name) {
  int m = posix_openpt(O_RDWR | O_NOCTTY);
  if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) return -1;
  name = ptsname(m);
  int s = open(name.c_str(), O_RDWR | O_NOCTTY);
  if (s >= 0) {
    termios t;
    if (tcgetattr(s, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(s, TCSANOW, &t);
    }
    close(s);
  }
  nonblock(m);
  fcntl(m, F_SETFD, FD_CLOEXEC);
  return m;
}

pid_t spawn(const std::string& cmd, const std::string& slave) {
  pid_t p = fork();
  if (p != 0) return p;
  setsid();
  int s = open(slave.c_str(), O_RDWR);
  if (s < 0) _exit(127);
  ioctl(s, TIOCSCTTY, 0);
  dup2(s, 0);
  dup2(s, 1);
  if (s > 1) close(s);
  signal(SIGPIPE, SIG_DFL);
  execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

struct Byte {
  unsigned char b;
  double due;
};

struct Direction {
  int in = -1, out = -1;
  bool in_end = false;
  bool errors = true;
  std::deque<Byte> q;
  double wire_free = 0;
  long moved = 0, dropped = 0, flipped = 0;
  std::vector<std::pair<double, long>> marks;  // time, bytes moved so far
};

struct Options {
  double rate = 0, drop = 0, flip = 0, limit = 0;
  unsigned long long seed = 1;
  bool stats = false;
  std::string a, b, errors = "both", trace, span;
};

int usage() {
  std::fprintf(stderr,
               "usage: linesim [--rate BPS] [--drop P] [--flip P] [--seed N] [--time-limit S]\n"
               "               [--errors ab|ba|both] [--stats] [-a CMD] [-b CMD]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string k = argv[i];
    auto val = [&](std::string& v) {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    std::string v;
    if (k == "--stats") {
      o.stats = true;
    } else if (!val(v)) {
      return usage();
    } else if (k == "--rate") {
      o.rate = std::atof(v.c_str());
    } else if (k == "--drop") {
      o.drop = std::atof(v.c_str());
    } else if (k == "--flip") {
      o.flip = std::atof(v.c_str());
    } else if (k == "--seed") {
      o.seed = std::strtoull(v.c_str(), nullptr, 10);
    } else if (k == "--time-limit") {
      o.limit = std::atof(v.c_str());
    } else if (k == "--span") {
      o.span = v;
    } else if (k == "--trace") {
      o.trace = v;
    } else if (k == "--errors") {
      o.errors = v;
    } else if (k == "-a") {
      o.a = v;
    } else if (k == "-b") {
      o.b = v;
    } else {
      return usage();
    }
  }
  if (!o.a.empty() && o.b.empty()) return usage();

  if (pipe(g_sigpipe) != 0) return 1;
  nonblock(g_sigpipe[0]);
  nonblock(g_sigpipe[1]);
  signal(SIGCHLD, on_signal);
  signal(SIGTERM, on_signal);
  signal(SIGINT, on_signal);
  signal(SIGHUP, on_signal);
  signal(SIGPIPE, SIG_IGN);

  // Side A and side B: their input and output descriptors.
  int a_in = -1, a_out = -1, b_fd = -1;
  std::string a_name, b_name;
  pid_t pa = -1, pb = -1;
  int sa = 0, sb = 0;
  b_fd = open_pty(b_name);
  if (b_fd < 0) {
    std::perror("linesim: pseudo-terminal");
    return 1;
  }
  // Each slave is also held open here, so that its master does not see a
  // hang-up before the command has opened it; the hold ends with the command.
  int hold_a = -1, hold_b = -1;
  if (o.b.empty()) {
    int m = open_pty(a_name);
    if (m < 0) return 1;
    a_in = a_out = m;
    hold_a = open(a_name.c_str(), O_RDWR | O_NOCTTY);
    hold_b = open(b_name.c_str(), O_RDWR | O_NOCTTY);
    std::printf("A %s\nB %s\n", a_name.c_str(), b_name.c_str());
    std::fflush(stdout);
  } else if (o.a.empty()) {
    a_in = 0;
    a_out = 1;
    nonblock(0);
    nonblock(1);
    hold_b = open(b_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    pb = spawn(o.b, b_name);
  } else {
    int m = open_pty(a_name);
    if (m < 0) return 1;
    a_in = a_out = m;
    hold_a = open(a_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    hold_b = open(b_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    pa = spawn(o.a, a_name);
    pb = spawn(o.b, b_name);
  }

  Direction d[2];
  d[0].in = a_in;
  d[0].out = b_fd;
  d[1].in = b_fd;
  d[1].out = a_out;
  d[0].errors = o.errors != "ba";
  d[1].errors = o.errors != "ab";
  const double bytetime = o.rate > 0 ? 10.0 / o.rate : 0;
  // Bytes held on the wire before the source is made to wait: about 10 ms.
  const std::size_t hold = o.rate > 0 ? std::max<std::size_t>(16, static_cast<std::size_t>(o.rate / 1000)) : 4096;

  FILE* tr = o.trace.empty() ? nullptr : std::fopen(o.trace.c_str(), "w");
  std::mt19937_64 rng(o.seed);
  std::uniform_real_distribution<double> uni(0.0, 1.0);
  const double start = now_s();
  int rc = -1;
  bool stopped = false;

  auto child_gone = [&](pid_t p) { return p < 0; };
  std::vector<unsigned char> buf(65536);

  for (;;) {
    double now = now_s();
    // Deliver what is due, in runs.
    for (Direction& x : d) {
      while (!x.q.empty() && x.q.front().due <= now) {
        std::size_t n = 0;
        while (n < x.q.size() && n < buf.size() && x.q[n].due <= now) {
          buf[n] = x.q[n].b;
          ++n;
        }
        ssize_t w = write(x.out, buf.data(), n);
        if (w > 0) {
          x.q.erase(x.q.begin(), x.q.begin() + w);
          x.moved += w;
          if (!o.span.empty()) x.marks.push_back({now - start, x.moved});
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
          x.q.clear();  // nobody is there to take them
        } else {
          break;
        }
      }
    }

    // Ends of the run.
    if (stopped) break;
    if (o.limit > 0 && now - start >= o.limit) {
      rc = 124;
      break;
    }
    if (!o.b.empty()) {
      bool all_gone = child_gone(pb) && (o.a.empty() || child_gone(pa));
      bool drained = d[1].q.empty() && (o.a.empty() ? true : d[0].q.empty());
      if (all_gone && d[1].in_end && drained && (o.a.empty() || d[0].in_end)) break;
      if (o.a.empty() && d[0].in_end && d[0].q.empty()) break;  // our caller hung up
    }

    pollfd p[4];
    int np = 0;
    auto want = [&](int fd, short ev) {
      for (int i = 0; i < np; ++i)
        if (p[i].fd == fd) {
          p[i].events |= ev;
          return;
        }
      p[np].fd = fd;
      p[np].events = ev;
      p[np].revents = 0;
      ++np;
    };
    want(g_sigpipe[0], POLLIN);
    double wake = o.limit > 0 ? start + o.limit : now + 3600;
    for (Direction& x : d) {
      if (!x.in_end && x.q.size() < hold) want(x.in, POLLIN);
      if (!x.q.empty()) {
        if (x.q.front().due <= now)
          want(x.out, POLLOUT);
        else if (x.q.front().due < wake)
          wake = x.q.front().due;
      }
    }
    int timeout = static_cast<int>((wake - now) * 1000.0 + 0.999);
    if (timeout < 0) timeout = 0;
    int r = poll(p, static_cast<nfds_t>(np), timeout);
    if (r < 0 && errno != EINTR) break;
    now = now_s();

    for (int i = 0; i < np; ++i) {
      if (p[i].fd == g_sigpipe[0] && (p[i].revents & POLLIN)) {
        char s[64];
        ssize_t n = read(g_sigpipe[0], s, sizeof s);
        for (ssize_t k = 0; k < n; ++k)
          if (s[k] == SIGTERM || s[k] == SIGINT || s[k] == SIGHUP) stopped = true;
      }
    }
    for (Direction& x : d) {
      if (x.in_end || x.q.size() >= hold) continue;
      short rev = 0;
      for (int i = 0; i < np; ++i)
        if (p[i].fd == x.in) rev = p[i].revents;
      if (!(rev & (POLLIN | POLLHUP | POLLERR))) continue;
      std::size_t room = hold - x.q.size();
      ssize_t n = read(x.in, buf.data(), std::min(room, buf.size()));
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) {
        x.in_end = true;
        continue;
      }
      if (tr) {
        std::fprintf(tr, "%9.3f %s %zd:", now - start, &x == &d[0] ? "a>b" : "b>a", n);
        for (ssize_t k = 0; k < n && k < 16; ++k) std::fprintf(tr, " %02x", buf[k]);
        std::fprintf(tr, "\n");
        std::fflush(tr);
      }
      for (ssize_t k = 0; k < n; ++k) {
        unsigned char b = buf[k];
        double due = now;
        if (bytetime > 0) {
          due = std::max(now, x.wire_free) + bytetime;
          x.wire_free = due;
        }
        if (x.errors && o.drop > 0 && uni(rng) < o.drop) {
          ++x.dropped;
          continue;
        }
        if (x.errors && o.flip > 0 && uni(rng) < o.flip) {
          b ^= static_cast<unsigned char>(1u << (rng() % 8));
          ++x.flipped;
        }
        x.q.push_back({b, due});
      }
    }

    // Reap the commands.
    for (;;) {
      int st = 0;
      pid_t w = waitpid(-1, &st, WNOHANG);
      if (w <= 0) break;
      int code = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
      if (w == pa) {
        sa = code;
        pa = -1;
        if (hold_a >= 0) close(hold_a);
        hold_a = -1;
      } else if (w == pb) {
        sb = code;
        pb = -1;
        if (hold_b >= 0) close(hold_b);
        hold_b = -1;
      }
    }
  }

  // Commands still running are asked to end, then made to after a second.
  for (pid_t c : {pa, pb})
    if (c > 0) kill(c, SIGTERM);
  const double until = now_s() + 1.0;
  while (pa > 0 || pb > 0) {
    int st = 0;
    pid_t w = waitpid(-1, &st, WNOHANG);
    if (w == pa) pa = -1;
    if (w == pb) pb = -1;
    if (w > 0) continue;
    double left = until - now_s();
    if (left <= 0) break;
    pollfd p{g_sigpipe[0], POLLIN, 0};
    poll(&p, 1, static_cast<int>(left * 1000) + 1);
    char s[64];
    while (read(g_sigpipe[0], s, sizeof s) > 0) {
    }
  }
  for (pid_t c : {pa, pb})
    if (c > 0) {
      kill(c, SIGKILL);
      int st;
      waitpid(c, &st, 0);
    }
  if (hold_a >= 0) close(hold_a);
  if (hold_b >= 0) close(hold_b);
  if (!o.span.empty()) {
    // For each direction: bytes, and the times at which 5% and 95% of them
    // had gone through (the steady part of a transfer).
    if (FILE* f = std::fopen(o.span.c_str(), "w")) {
      for (int i = 0; i < 2; ++i) {
        double t5 = 0, t95 = 0;
        for (auto& m : d[i].marks) {
          if (t5 == 0 && m.second * 20 >= d[i].moved) t5 = m.first;
          if (t95 == 0 && m.second * 20 >= d[i].moved * 19) t95 = m.first;
        }
        std::fprintf(f, "%s %ld %.6f %.6f\n", i == 0 ? "a>b" : "b>a", d[i].moved, t5, t95);
      }
      std::fclose(f);
    }
  }
  if (o.stats)
    std::fprintf(stderr,
                 "linesim: a->b %ld bytes (%ld dropped, %ld flipped), b->a %ld bytes (%ld dropped, "
                 "%ld flipped), %.3f s\n",
                 d[0].moved, d[0].dropped, d[0].flipped, d[1].moved, d[1].dropped, d[1].flipped,
                 now_s() - start);
  if (rc >= 0) return rc;
  if (stopped) return 0;
  return sa != 0 ? sa : sb;
}
