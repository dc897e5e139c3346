// Which line each of the ports COM1 to COM4 opens.  The defaults are the
// serial devices /dev/ttyS0 to /dev/ttyS3; the command-line options
// --com1=LINE .. --com4=LINE change them before the port is opened.
//
// A line is a device path, "pty", "exec:COMMAND" or "tcp:HOST:PORT".
#pragma once

#include <string>

// Ports outside 1..4 are ignored.
void set_port_line(int port, const std::string& line);
// The line of COM<port>; a port outside 1..4 gets COM1's line.
std::string port_line(int port);
