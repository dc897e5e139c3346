/*
 * Runs a program as a child process with its own temporary directory and measures the processor
 * time it uses. The fifo made before the fork is what wait_ready later sleeps on, so readiness
 * comes from the child's side and not from a fixed delay. A caller then takes cpu_seconds and
 * wall_seconds twice and divides the differences. stop must come last, since it ends the process
 * and deletes the directory holding the fifo.
 */
#include "bench/idle_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace bench {

std::string vyxterm_path() {
  const char* b = std::getenv("VYX_BINARY_DIR");
  return std::string(b ? b : ".") + "/app/vyxterm";
}

double wall_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

Child start_vyxterm(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  Child c;
  char tmpl[] = "/tmp/vyxbenchXXXXXX";
  c.dir = mkdtemp(tmpl);
  c.ready_fifo = c.dir + "/ready";
  mkfifo(c.ready_fifo.c_str(), 0600);
  std::string bin = vyxterm_path();
  c.pid = fork();
  if (c.pid == 0) {
    if (chdir(c.dir.c_str()) != 0) _exit(126);
    setenv("READY", c.ready_fifo.c_str(), 1);
    for (const std::string& e : env) {
      size_t eq = e.find('=');
      if (eq == std::string::npos) continue;
      std::string name = e.substr(0, eq), value = e.substr(eq + 1);
      // An empty value removes the variable, so "DISPLAY=" hides an inherited display from the
      // child.
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    // Only input and output are silenced; standard error stays the parent's, so the child's
    // messages still show.
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(bin.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    _exit(127);
  }
  return c;
}

namespace {

// Sleeps until process `pid` ends or the limit passes; true when it ended.
bool wait_exit(pid_t pid, int limit_ms) {
  // A pidfd becomes readable when its process ends, which lets poll sleep with a limit, something
  // waitpid lacks.
  int pfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pfd >= 0) {
    pollfd p{pfd, POLLIN, 0};
    poll(&p, 1, limit_ms);
    close(pfd);
  }
  int st = 0;
  // WNOHANG reaps the child if it has ended and returns 0 at once if it is still running.
  return waitpid(pid, &st, WNOHANG) == pid;
}

}  // namespace

bool wait_ready(const Child& c, int limit_ms) {
  // Opened for reading and writing, so the fifo never reports a hang-up
  // before the line's program has written to it.
  int fd = open(c.ready_fifo.c_str(), O_RDWR | O_NONBLOCK);
  if (fd < 0) return false;
  int pfd = static_cast<int>(syscall(SYS_pidfd_open, c.pid, 0));
  pollfd p[2] = {{fd, POLLIN, 0}, {pfd, POLLIN, 0}};
  // The pidfd entry wakes the poll early if the child dies during start-up; only data in the fifo
  // counts as success.
  bool ok = poll(p, pfd >= 0 ? 2 : 1, limit_ms) > 0 && (p[0].revents & POLLIN);
  if (ok) {
    char buf[16];
    ok = read(fd, buf, sizeof buf) > 0;
  }
  if (pfd >= 0) close(pfd);
  close(fd);
  return ok;
}

double cpu_seconds(pid_t pid) {
  // Nanoseconds on the processor of every thread, from the scheduler.
  double total = 0;
  // Tells a true total of zero from schedstat being unreadable, which leads to the coarser tick
  // counts below.
  bool any = false;
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* d = opendir(tasks.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
      double ns = 0;
      if (in >> ns) {
        total += ns * 1e-9;
        any = true;
      }
    }
    closedir(d);
  }
  if (any) return total;
  std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(st, line);
  // The program name stands in parentheses and may itself hold spaces or ')', so fields are
  // counted from the last one. Skipping ") " makes the first word read field 3; 14 and 15 are user
  // and system ticks. At 100 ticks a second, 150 + 50 gives 2.0 s.
  size_t rp = line.rfind(')');
  if (rp == std::string::npos) return 0;
  std::istringstream rest(line.substr(rp + 2));
  std::string f;
  double ut = 0, stt = 0;
  for (int i = 3; i <= 15 && rest >> f; ++i) {
    if (i == 14) ut = std::atof(f.c_str());
    if (i == 15) stt = std::atof(f.c_str());
  }
  return (ut + stt) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void stop_pid(pid_t pid) {
  // kill would take 0 or -1 as a whole group of processes, and start_xvfb returns -1 when it
  // started nothing.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (wait_exit(pid, 2000)) return;
  kill(pid, SIGKILL);
  int st = 0;
  waitpid(pid, &st, 0);
}

void stop(Child& c) {
  stop_pid(c.pid);
  // With the pid cleared, a second stop signals nothing.
  c.pid = -1;
  std::error_code ec;
  std::filesystem::remove_all(c.dir, ec);
}

pid_t start_xvfb(std::string& display) {
  if (const char* d = std::getenv("DISPLAY"); d && *d) {
    display = d;
    // Here -1 comes with a display set: it is usable, but not ours to stop.
    return -1;
  }
  if (access("/usr/bin/Xvfb", X_OK) != 0) return -1;
  for (int n = 90; n < 110; ++n) {
    std::string lock = std::string("/tmp/.X").append(std::to_string(n)).append("-lock");
    if (access(lock.c_str(), F_OK) == 0) continue;
    display = std::string(":").append(std::to_string(n));
    // The write end survives exec, and Xvfb reports on it through -displayfd.
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      // -displayfd: Xvfb writes the display number when it is ready.
      std::string fd = std::to_string(fds[1]);
      execl("/usr/bin/Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1280x1024x24",
            "-nolisten", "tcp", "-displayfd", fd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    bool ready = poll(&p, 1, 5000) > 0;
    close(fds[0]);
    if (ready) return pid;
    stop_pid(pid);
  }
  display.clear();
  return -1;
}

}  // namespace bench
