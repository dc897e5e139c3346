/*
 * One walk over argv fills an Options value, and the two text functions supply what can be printed
 * for usage and help. A bad option does not stop the walk: it leaves a message in error, which a
 * later bad option replaces and a later good one does not clear. The caller therefore has to look
 * at error before using the rest. When an option is repeated, its last accepted value stands.
 */
#include "app/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "comm/rates.h"

namespace {

bool starts_with(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

Options parse_options(int argc, const char* const* argv) {
  Options o;
  bool first_seen = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // Words starting with two dashes are handled here and never count as the port argument.
    if (a[0] == '-' && a[1] == '-') {
      if (std::strcmp(a, "--help") == 0) {
        o.help = true;
      } else if (std::strcmp(a, "--version") == 0) {
        o.version = true;
      } else if (std::strcmp(a, "--headless") == 0) {
        o.headless = true;
      } else if (starts_with(a, "--ems-pages=")) {
        const char* v = a + std::strlen("--ems-pages=");
        char* end = nullptr;
        // strtol reports overflow only through errno and does not clear it, so an older error
        // would reject a good number.
        errno = 0;
        long n = std::strtol(v, &end, 10);
        // The empty value needs its own test because strtol gives 0 for it with end at the
        // terminator. In "12k" end stops at the k, so that is refused too.
        if (*v == '\0' || *end != '\0' || errno != 0 || n < 0 || n > 65535)
          o.error = std::string("bad page count in ") + a;
        else
          o.ems_pages = static_cast<int>(n);
      } else if (starts_with(a, "--rate=")) {
        const char* v = a + std::strlen("--rate=");
        char* end = nullptr;
        errno = 0;
        long n = std::strtol(v, &end, 10);
        // A rate passes only if rate_of gives back the same number; otherwise the message lists
        // every entry of kRates.
        if (*v == '\0' || *end != '\0' || errno != 0 || rate_of(n) != n) {
          o.error = std::string("unsupported rate in ") + a + "; the rates are";
          for (long r : kRates) o.error.append(" ").append(std::to_string(r));
        } else {
          o.rate = n;
        }
      } else if (starts_with(a, "--com") && a[5] >= '1' && a[5] <= '4' && a[6] == '=') {
        // For "--com3=pty" the digit gives index 2 and the line begins at offset 7. "--com7="
        // fails the digit test and ends as an unknown option.
        o.com[a[5] - '1'] = a + 7;
        if (o.com[a[5] - '1'].empty()) o.error = std::string("empty line in ") + a;
      } else if (starts_with(a, "--modem-aliases=")) {
        o.modem_aliases = a + std::strlen("--modem-aliases=");
        if (o.modem_aliases.empty()) o.error = "empty --modem-aliases=";
      } else if (starts_with(a, "--script=")) {
        o.script = a + std::strlen("--script=");
        if (o.script.empty()) o.error = "empty --script=";
      } else {
        o.error = std::string("unknown option ") + a;
      }
      continue;
    }
    // The short forms of --help and --version, wherever they stand; they are
    // not the port argument.
    if (std::strcmp(a, "-h") == 0) {
      o.help = true;
      continue;
    }
    if (std::strcmp(a, "-v") == 0) {
      o.version = true;
      continue;
    }
    // Later plain words are ignored, even if the first one was not a usable port.
    if (first_seen) continue;  // only the first argument is examined
    first_seen = true;
    // atoi gives 0 for text without a leading number, so such a word leaves port at 0, while "3"
    // selects port 3 and "7" asks for the usage text.
    int n = std::atoi(a);
    if (std::strcmp(a, "?") == 0 || n > 4)
      o.usage = true;
    else if (n >= 1)
      o.port = n;
  }
  return o;
}

std::vector<std::string> usage_lines(const char* argv0) {
  return {
      "Usage:",
      "To specify a default port other than com1,",
      " place the port number (1 - 4) after the name in the command line",
      std::string(" example: ") + (argv0 ? argv0 : "vyxterm") + " 3",
  };
}

// The options and the rate range are fixed text here, so a change to parse_options or kRates has
// to be repeated by hand.
std::string help_text(const char* argv0) {
  std::string name = argv0 ? argv0 : "vyxterm";
  return "Usage: " + name + " [OPTION]... [PORT]\n"
         "A graphical serial-communications terminal.\n"
         "\n"
         "  PORT             1 to 4: use COM1..COM4 for this run; ? shows the usage\n"
         "  --com1=LINE ... --com4=LINE\n"
         "                   the line behind a port: a serial device path, pty,\n"
         "                   exec:COMMAND, tcp:HOST:PORT or modem: (a built-in modem\n"
         "                   that dials TCP hosts: ATDT host:port)\n"
         "  --modem-aliases=FILE\n"
         "                   numbers for the built-in modem: lines NUMBER HOST[:PORT]\n"
         "  --rate=N         the line rate for this run (300 to 921600)\n"
         "  --headless       run without a window\n"
         "  --script=FILE    drive the program from a script file\n"
         "  --ems-pages=N    size of the expanded-memory store in 16 KB pages\n"
         "  -h, --help       show this help and exit\n"
         "  -v, --version    show the version and exit\n";
}
