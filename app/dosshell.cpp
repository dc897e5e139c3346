/*
 * Starts the user's shell and waits for it, in the program's own terminal if there is one, else
 * through a terminal emulator given -e and the shell's path. message is written only on failure.
 */
#include "app/dosshell.h"

#include <cstdlib>
#include <cstring>

#include "host/process.h"

namespace {

std::string user_shell() {
  const char* s = std::getenv("SHELL");
  // A relative SHELL such as bash is not looked up on PATH; it gives /bin/sh.
  if (s && s[0] == '/' && host::is_executable(s)) return s;
  return "/bin/sh";
}

// The first of the desktop's terminal emulators found on PATH.
std::string find_terminal_emulator() {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return "";
  const char* path = std::getenv("PATH");
  if (!path) return "";
  // The name is the outer loop, so x-terminal-emulator in the last directory still wins over xterm
  // in the first.
  for (const char* name : {"x-terminal-emulator", "xterm"}) {
    const char* p = path;
    while (*p) {
      const char* end = std::strchr(p, ':');
      std::string dir(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
      // An empty element of PATH stands for the current directory.
      std::string cand = (dir.empty() ? "." : dir) + "/" + name;
      if (host::is_executable(cand)) return cand;
      if (!end) break;
      p = end + 1;
    }
  }
  return "";
}

}  // namespace

bool shell_has_terminal() { return host::have_terminal(); }

bool run_dos_shell(std::string& message) {
  std::string shell = user_shell();
  if (shell_has_terminal()) {
    if (host::run_and_wait({shell})) return true;
    message = "The shell " + shell + " could not be started.";
    return false;
  }
  std::string term = find_terminal_emulator();
  if (!term.empty()) {
    if (host::run_and_wait({term, "-e", shell})) return true;
  }
  message =
      "No terminal to run a shell in: start VyxTerm from a terminal, or install a terminal "
      "emulator (xterm).";
  return false;
}
