#include "host/execline.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "host/ptyline.h"

extern char** environ;

namespace host {

std::unique_ptr<line> execline::open(const std::string& command, const line_settings& s,
                                     std::string& error) {
  if (command.empty()) {
    error = "no command given after exec:";
    return nullptr;
  }
  // The program's side blocks, as a program expects of its terminal.
  pty_pair pty;
  if (!open_pty_pair(s, false, pty, error)) return nullptr;
  const int m = pty.master, sl = pty.slave;
  // The environment is made before the fork: the child only calls what is
  // safe there.
  const std::string term = program_term();
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    if (term.empty() || std::strncmp(*e, "TERM=", 5) != 0) env.emplace_back(*e);
  if (!term.empty()) env.push_back("TERM=" + term);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    error = "cannot start a program: " + reason(errno);
    ::close(sl);
    ::close(m);
    return nullptr;
  }
  if (pid == 0) {
    // The child: only calls that are safe after fork in a threaded program.
    setsid();
    ioctl(sl, TIOCSCTTY, 0);
    dup2(sl, 0);
    dup2(sl, 1);
    dup2(sl, 2);
    if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0) {
      long maxfd = sysconf(_SC_OPEN_MAX);
      if (maxfd < 0 || maxfd > 65536) maxfd = 65536;
      for (int fd = 3; fd < maxfd; ++fd) ::close(fd);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD})
      signal(sig, SIG_DFL);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    execve("/bin/sh", const_cast<char* const*>(argv), envp.data());
    _exit(127);
  }
  ::close(sl);
  std::unique_ptr<execline> l(new execline);
  l->fd_ = m;
  l->pid_ = pid;
  l->slave_name_ = pty.slave_name;
  return l;
}

execline::~execline() {
  if (pid_ <= 0) return;
  kill(-pid_, SIGHUP);
  kill(pid_, SIGHUP);
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  // Give the program a moment to end on the hang-up, sleeping on its exit.
  int status;
  if (waitpid(pid_, &status, WNOHANG) == pid_) return;
  int pfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  bool ended = false;
  if (pfd >= 0) {
    pollfd p{pfd, POLLIN, 0};
    ended = ::poll(&p, 1, 1000) > 0;
    ::close(pfd);
  } else {
    for (int i = 0; i < 100 && !ended; ++i) {
      usleep(10000);
      ended = waitpid(pid_, &status, WNOHANG) == pid_;
      if (ended) return;
    }
  }
  if (!ended) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
  }
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

void execline::configure(const line_settings& s) {
  // The program holds the slave; reach its settings through a second opening.
  int sl = ::open(slave_name_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (sl < 0) return;
  apply_terminal(sl, s);
  ::close(sl);
}

}  // namespace host
