// Which line each of the ports COM1 to COM4 opens.  The defaults are the
// serial devices /dev/ttyS0 to /dev/ttyS3; the command-line options
// --com1=LINE .. --com4=LINE change them before the port is opened.
//
// A line is a device path, "pty", "exec:COMMAND", "tcp:HOST:PORT" or
// "modem:" (the built-in modem, comm/modemline.h).
#pragma once

#include <memory>
#include <string>

namespace host { class line; struct line_settings; }

// Ports outside 1..4 are ignored.
void set_port_line(int port, const std::string& line);
// The line of COM<port>; a port outside 1..4 gets COM1's line.
std::string port_line(int port);

// Opens the line named `name`: the built-in modem here, every other kind in
// the host layer.  Null with `error` set when it cannot be opened.
std::unique_ptr<host::line> open_port_line(const std::string& name, const host::line_settings& s,
                                           std::string& error);

// Whether the line may lead to a modem (a serial device, a pseudo-terminal,
// the built-in modem), which is greeted with "ATZ"; a program (exec:) or a
// TCP service is not.
bool takes_modem_commands(const std::string& line);
