#include "app/dosshell.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::string user_shell() {
  const char* s = std::getenv("SHELL");
  if (s && s[0] == '/' && access(s, X_OK) == 0) return s;
  return "/bin/sh";
}

// The first of the desktop's terminal emulators found on PATH.
std::string find_terminal_emulator() {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return "";
  const char* path = std::getenv("PATH");
  if (!path) return "";
  for (const char* name : {"x-terminal-emulator", "xterm"}) {
    const char* p = path;
    while (*p) {
      const char* end = std::strchr(p, ':');
      std::string dir(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
      std::string cand = (dir.empty() ? "." : dir) + "/" + name;
      if (access(cand.c_str(), X_OK) == 0) return cand;
      if (!end) break;
      p = end + 1;
    }
  }
  return "";
}

// Runs argv[0] with the arguments, the program's own Ctrl-C handling set
// aside while the child has the terminal; waits (sleeping) for its end.
bool run_and_wait(const char* const* argv) {
  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    execv(argv[0], const_cast<char* const*>(argv));
    _exit(127);
  }
  bool ok = pid > 0;
  if (ok) {
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return ok;
}

}  // namespace

bool shell_has_terminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

bool run_dos_shell(std::string& message) {
  std::string shell = user_shell();
  if (shell_has_terminal()) {
    const char* argv[] = {shell.c_str(), nullptr};
    if (run_and_wait(argv)) return true;
    message = "The shell " + shell + " could not be started.";
    return false;
  }
  std::string term = find_terminal_emulator();
  if (!term.empty()) {
    const char* argv[] = {term.c_str(), "-e", shell.c_str(), nullptr};
    if (run_and_wait(argv)) return true;
  }
  message =
      "No terminal to run a shell in: start VyxTerm from a terminal, or install a terminal "
      "emulator (xterm).";
  return false;
}
