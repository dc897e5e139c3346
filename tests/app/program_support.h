// Running the vyxterm program of this build as a user would, in a scratch
// directory, and collecting what it wrote and how it ended.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;  // exit status, or -1 when it had to be killed
  std::string out, err;
};

// Owns a fresh directory under /tmp and deletes it with all its contents when it goes out of
// scope, so read results before then.
class Dir {
 public:
  Dir() {
    char tmpl[] = "/tmp/vyxprogXXXXXX";
    path = mkdtemp(tmpl);
  }
  ~Dir() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return path + "/" + name; }
  // A file that cannot be opened reads as an empty string, just like an empty one.
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(file(name), std::ios::binary) << text;
  }
  std::string path;
};

// Runs vyxterm in `dir` and collects its output; killed after `limit_ms`.
Outcome run_vyxterm(const Dir& dir, const std::vector<std::string>& args, int limit_ms = 20000) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDONLY);
    // Standard input is at end of file from the start, so the child cannot wait on the tester's
    // terminal.
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    std::vector<char*> argv{const_cast<char*>(VYXTERM_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(VYXTERM_PATH, argv.data());
    // Reached only if execv fails; _exit keeps the forked copy from running the test process's
    // exit handlers.
    _exit(127);
  }
  // While the parent held a write end, read would never report end of file and the loop would last
  // until the limit.
  close(out[1]);
  close(err[1]);
  Outcome r;
  pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open_fds = 2;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  bool killed = false;
  while (open_fds > 0) {
    // Recomputed on each pass, so the limit covers the whole run: 5000 ms into 20000, poll waits
    // at most 15000.
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    end - std::chrono::steady_clock::now()).count());
    if (left <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    if (poll(p, 2, left) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(p[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
      } else {
        close(p[i].fd);
        // poll skips negative descriptors, so the other pipe can still be drained.
        p[i].fd = -1;
        --open_fds;
      }
    }
  }
  for (pollfd& f : p)
    if (f.fd >= 0) close(f.fd);
  int st = 0;
  waitpid(pid, &st, 0);
  // Death by a signal of its own also gives -1.
  r.status = (!killed && WIFEXITED(st)) ? WEXITSTATUS(st) : -1;
  return r;
}

}  // namespace
