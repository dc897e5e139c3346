// The built-in modem, the line "modem:": a Hayes-compatible modem inside the
// program that dials TCP hosts.  The port talks to it over a pair of sockets
// as over a cable; the modem runs on a thread of its own with the command
// interpreter (comm/hayesmodem.h) and the telnet side (comm/telnet.h).
//
// A number dialed (ATDT NUMBER) is looked up in the alias file first (lines
// "NUMBER HOST[:PORT]", # starts a comment); otherwise it is HOST:PORT, or
// HOST for port 23.  A HOST is a name with a letter in it, a dotted IPv4
// address or an IPv6 address in brackets; a telephone number that is not in
// the alias file reaches nobody.  Outcomes: CONNECT; BUSY when the host
// refuses; NO ANSWER when it does not answer within S7 seconds; NO CARRIER
// when there is no route to it or no such host.
//
// CTS and DSR are always up, CD while a connection is up.  DTR going down
// hangs up, as on a modem set to do so.
#pragma once

#include <memory>
#include <string>

namespace host { class line; }

// The alias file read at each dial; "" for none.
void set_modem_aliases(const std::string& path);
std::string modem_aliases();

// Where `number` leads: "HOST:PORT" from the alias file, else the number
// itself.  "" when the alias file cannot be read and the number is not an
// address of its own.
std::string modem_target(const std::string& number);
// Splits a target into host and port (23 by default); false when it names no
// host (a plain telephone number, an empty string, a bad port).
bool modem_split(const std::string& target, std::string& host, std::string& port);

// Opens a new built-in modem; `options` is what follows "modem:".
std::unique_ptr<host::line> open_modem_line(const std::string& options, std::string& error);
