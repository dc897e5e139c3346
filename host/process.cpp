/*
 * Asks the system about a path and the terminal, and runs a program by fork and execv, with the
 * parent's signal handling changed around the wait and then restored.
 */
#include "host/process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace host {

bool is_executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

bool have_terminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

bool run_and_wait(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  pid_t pid = fork();
  if (pid == 0) {
    // An ignored signal stays ignored across execv, so the child has to reset both before it.
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    execv(args[0], args.data());
    _exit(127);
  }
  bool ok = pid > 0;
  if (ok) {
    int st = 0;
    // Waiting again after an interruption keeps the old handlers from coming back early.
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return ok;
}

}  // namespace host
