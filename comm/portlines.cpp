/*
 * Keeps a mutex-guarded table of four line names, one per port, and turns a line name into an open
 * line; the opener takes its name from the caller, not from the table.
 */
#include "comm/portlines.h"

#include <mutex>

#include "comm/modemline.h"
#include "host/line.h"

namespace {
std::mutex g_mx;
std::string g_lines[4] = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
}  // namespace

void set_port_line(int port, const std::string& line) {
  if (port < 1 || port > 4) return;
  std::lock_guard<std::mutex> g(g_mx);
  g_lines[port - 1] = line;
}

std::string port_line(int port) {
  if (port < 1 || port > 4) port = 1;
  std::lock_guard<std::mutex> g(g_mx);
  return g_lines[port - 1];
}

std::unique_ptr<host::line> open_port_line(const std::string& name, const host::line_settings& s,
                                           std::string& error) {
  // rfind at position 0 is a prefix test; substr(6) drops the prefix, so "modem:" alone passes
  // empty options.
  if (name.rfind("modem:", 0) == 0) return open_modem_line(name.substr(6), error);
  return host::line::open(name, s, error);
}

bool takes_modem_commands(const std::string& line) {
  return line.rfind("exec:", 0) != 0 && line.rfind("tcp:", 0) != 0;
}
