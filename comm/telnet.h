// The telnet side of a TCP connection of the built-in modem.  A far end that
// never negotiates gets the raw byte stream both ways.  One that begins to
// negotiate (IAC followed by WILL, WONT, DO, DONT or SB within the first
// bytes it sends) switches telnet on: options are answered (binary both ways,
// suppress-go-ahead and echo accepted, everything else refused), binary is
// asked for both ways so that transfers are 8-bit clean, and 0xFF data bytes
// are doubled on the way out and undoubled on the way in.
#pragma once

#include <cstddef>
#include <string>

class telnet {
public:
  enum : unsigned char {
    SE = 240, NOP = 241, SB = 250, WILL = 251, WONT = 252, DO = 253, DONT = 254, IAC = 255,
    OPT_BINARY = 0, OPT_ECHO = 1, OPT_SGA = 3,
  };
  // How far into the stream negotiation still switches telnet on.
  static constexpr std::size_t kDetectBytes = 1024;

  // Bytes from the network: data for the terminal is appended to `data`,
  // answers for the network to `reply`.
  void received(const char* p, std::size_t n, std::string& data, std::string& reply);
  // Bytes from the terminal, encoded for the network and appended to `out`.
  void sending(const char* p, std::size_t n, std::string& out) const;

  bool active() const { return Active; }
  bool binary_in() const { return Him[OPT_BINARY]; }   // the far end sends binary
  bool binary_out() const { return Us[OPT_BINARY]; }   // we send binary
  bool him(int opt) const { return Him[opt & 0xFF]; }
  bool us(int opt) const { return Us[opt & 0xFF]; }

private:
  void start(std::string& reply);
  void option(unsigned char cmd, unsigned char opt, std::string& reply);
  static void send3(std::string& out, unsigned char cmd, unsigned char opt);

  enum state { DATA, GOT_IAC, GOT_CMD, IN_SB, SB_IAC, GOT_CR };
  bool Active = false;
  state St = DATA;
  unsigned char Cmd = 0;
  std::size_t Seen = 0;          // bytes received so far
  bool Him[256] = {};            // options the far end has on
  bool Us[256] = {};             // options we have on
  bool AskedHim[256] = {};       // we sent DO/DONT and wait for the answer
  bool AskedUs[256] = {};        // we sent WILL/WONT and wait for the answer
};
