// Helpers of the transfer tests: a scratch directory, files of random
// bytes, a port on a line, and the far side of a pseudo-terminal for a peer
// of the test's own.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "comm/commport.h"
#include "comm/defaults.h"
#include "comm/portlines.h"
#include "xfer/fltrstat.h"

namespace xt {

// Settings whose upload and download directories are `ul` and `dl`.
inline DEFAULTS settings(const std::string& ul, const std::string& dl) {
  DEFAULTS d;
  snprintf(d.ULPath, sizeof d.ULPath, "%s", ul.c_str());
  snprintf(d.DLPath, sizeof d.DLPath, "%s", dl.c_str());
  return d;
}

namespace fs = std::filesystem;

inline long now_ms() {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
}

struct TempDir {
  std::string path;
  TempDir() {
    char t[] = "/tmp/vyx-xfer-XXXXXX";
    char* p = mkdtemp(t);
    path = p ? p : "/tmp";
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string operator/(const std::string& n) const { return path + "/" + n; }
};

inline std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 g(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(g() & 0xFF);
  return s;
}

inline void write_file(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline bool exists(const std::string& path) { return fs::exists(path); }

// Everything under `root`, hidden names included, as path -> what it is
// ("file CONTENT", "link TARGET", "dir", "fifo"); paths for which `skip`
// says so are left out.
inline std::map<std::string, std::string> snapshot(
    const std::string& root, const std::function<bool(const std::string&)>& skip = {}) {
  std::map<std::string, std::string> m;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    if (skip && skip(rel)) continue;
    if (e.is_symlink())
      m[rel] = "link " + fs::read_symlink(e.path()).string();
    else if (e.is_directory())
      m[rel] = "dir";
    else if (e.is_fifo())
      m[rel] = "fifo";
    else
      m[rel] = "file " + read_file(e.path().string());
  }
  return m;
}

// The data as an Xmodem receiver keeps it: filled with SUB to whole blocks.
inline std::string padded(const std::string& s) {
  std::string r = s;
  while (r.size() % 128) r += '\x1A';
  return r;
}

// A port on COM1 whose line is `line` ("pty", "exec:COMMAND") at `rate`.
// The transfers time their waits from when bytes can have crossed the line
// at the port's rate, so a port over a pseudo-terminal with nothing slow
// behind it runs at the fastest rate the port offers (57600, passed as its
// 16-bit pattern like every rate above 32767).
inline std::unique_ptr<commport> open_port(const std::string& line, long rate = 57600) {
  set_port_line(1, line);
  auto p = std::make_unique<commport>(1, static_cast<int16_t>(rate & 0xFFFF), 0, 8, 1);
  return p;
}

inline bool in_trail(const std::string& text) {
  for (const std::string& s : FlTrStat::trail())
    if (s == text) return true;
  return false;
}

// The far side of a pseudo-terminal line, with sleeping reads and writes.
struct Far {
  int fd = -1;
  explicit Far(const std::string& slave) {
    fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
      termios t;
      if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
      }
    }
  }
  ~Far() {
    if (fd >= 0) ::close(fd);
  }
  Far(const Far&) = delete;
  Far& operator=(const Far&) = delete;

  void send(const std::string& s) {
    std::size_t done = 0;
    long end = now_ms() + 5000;
    while (done < s.size()) {
      ssize_t n = ::write(fd, s.data() + done, s.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return;
      long left = end - now_ms();
      if (left <= 0) return;
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, static_cast<int>(left));
    }
  }
  void send(char c) { send(std::string(1, c)); }

  // Up to n bytes, waiting at most ms for all of them.
  std::string read_n(std::size_t n, int ms) {
    std::string r;
    long end = now_ms() + ms;
    char buf[4096];
    while (r.size() < n) {
      ssize_t k = ::read(fd, buf, std::min(sizeof buf, n - r.size()));
      if (k > 0) {
        r.append(buf, static_cast<std::size_t>(k));
        continue;
      }
      if (k < 0 && errno != EAGAIN && errno != EINTR) break;
      long left = end - now_ms();
      if (left <= 0) break;
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left));
    }
    return r;
  }
  // One byte, or -1 after ms.
  int get(int ms) {
    std::string s = read_n(1, ms);
    return s.empty() ? -1 : static_cast<unsigned char>(s[0]);
  }
  // Everything that comes until the line is quiet for quiet_ms.
  std::string drain(int quiet_ms) {
    std::string r;
    for (;;) {
      std::string s = read_n(4096, quiet_ms);
      if (s.empty()) return r;
      r += s;
    }
  }
};

#if defined(VYX_PEERDELAY) && defined(VYX_LINESIM)
// A peer program in `dir`, with its messages kept out of the line and its
// last bytes given time to leave before it puts its terminal back.
inline std::string peer(const std::string& dir, const std::string& cmd) {
  return "cd '" + dir + "' && LD_PRELOAD='" VYX_PEERDELAY "' " + cmd + " 2>>peer.log";
}

// The same through the line simulator, which relays between our line and
// the peer's own pseudo-terminal.
inline std::string through_sim(const std::string& dir, const std::string& sim, const std::string& cmd) {
  return "cd '" + dir + "' && '" VYX_LINESIM "' " + sim + " -b \"LD_PRELOAD='" VYX_PEERDELAY "' " +
         cmd + " 2>>peer.log\"";
}

// The simulator between two new pseudo-terminals, for a peer of the test's
// own on side B.
struct SimPair {
  pid_t pid = -1;
  std::string a, b;
  explicit SimPair(const std::string& opts) {
    std::string cmd = "exec '" VYX_LINESIM "' " + opts;
    int p[2];
    if (pipe(p) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(p[1], 1);
      close(p[0]);
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(p[1]);
    FILE* f = fdopen(p[0], "r");
    char line[512];
    while ((a.empty() || b.empty()) && f && std::fgets(line, sizeof line, f)) {
      std::string s(line);
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
      if (s.rfind("A ", 0) == 0) a = s.substr(2);
      if (s.rfind("B ", 0) == 0) b = s.substr(2);
    }
    if (f) std::fclose(f);
  }
  ~SimPair() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};
#endif

}  // namespace xt
