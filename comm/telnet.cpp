/*
 * Separates telnet commands from data in a received byte stream and encodes the bytes to be sent.
 * received() copies bytes unchanged until start() sets Active, then runs a state machine that
 * hands each option command to option(). The parser state and option tables live in the object, so
 * once telnet is on a command may be split across calls. sending() reads Active and Us, so what
 * received() learns decides how output is encoded.
 */
#include "comm/telnet.h"

namespace {
bool wanted_from_him(unsigned char opt) {
  return opt == telnet::OPT_BINARY || opt == telnet::OPT_SGA || opt == telnet::OPT_ECHO;
}
bool wanted_from_us(unsigned char opt) {
  return opt == telnet::OPT_BINARY || opt == telnet::OPT_SGA;
}
}  // namespace

void telnet::send3(std::string& out, unsigned char cmd, unsigned char opt) {
  out.push_back(static_cast<char>(IAC));
  out.push_back(static_cast<char>(cmd));
  out.push_back(static_cast<char>(opt));
}

// Marks both requests as outstanding, so that option() takes the far end's WILL or DO for binary
// as an answer and sends nothing back.
void telnet::start(std::string& reply) {
  Active = true;
  // Ask for an 8-bit clean path both ways at once.
  AskedHim[OPT_BINARY] = true;
  send3(reply, DO, OPT_BINARY);
  AskedUs[OPT_BINARY] = true;
  send3(reply, WILL, OPT_BINARY);
}

// Replies only when no request of ours is pending, and to an accepted option only when its state
// changes, which keeps two ends from acknowledging each other for ever. After start(), WILL BINARY
// sets Him[0] and clears AskedHim[0] in silence; a repeated WILL finds Him[0] set and gets no
// reply.
void telnet::option(unsigned char cmd, unsigned char opt, std::string& reply) {
  switch (cmd) {
    case WILL:
      if (wanted_from_him(opt)) {
        if (!Him[opt]) {
          Him[opt] = true;
          if (!AskedHim[opt]) send3(reply, DO, opt);
        }
      } else if (!AskedHim[opt]) {
        send3(reply, DONT, opt);
      }
      AskedHim[opt] = false;
      break;
    case WONT:
      if (Him[opt]) {
        Him[opt] = false;
        if (!AskedHim[opt]) send3(reply, DONT, opt);
      }
      AskedHim[opt] = false;
      break;
    case DO:
      if (wanted_from_us(opt)) {
        if (!Us[opt]) {
          Us[opt] = true;
          if (!AskedUs[opt]) send3(reply, WILL, opt);
        }
      } else if (!AskedUs[opt]) {
        send3(reply, WONT, opt);
      }
      AskedUs[opt] = false;
      break;
    case DONT:
      if (Us[opt]) {
        Us[opt] = false;
        if (!AskedUs[opt]) send3(reply, WONT, opt);
      }
      AskedUs[opt] = false;
      break;
    default:
      break;
  }
}

void telnet::received(const char* p, std::size_t n, std::string& data, std::string& reply) {
  for (std::size_t i = 0; i < n; ++i, ++Seen) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (!Active) {
      // Raw until the far end negotiates near the start; an IAC of a raw
      // stream is data.  The command byte must be in the same read.
      if (c == IAC && Seen < kDetectBytes && i + 1 < n) {
        unsigned char next = static_cast<unsigned char>(p[i + 1]);
        if (next == SB || (next >= WILL && next <= DONT)) {
          // This IAC is consumed here; the command byte seen ahead is parsed by the state machine
          // on the next pass.
          start(reply);
          St = GOT_IAC;
          continue;
        }
      }
      data.push_back(static_cast<char>(c));
      continue;
    }
    switch (St) {
      case DATA:
      case GOT_CR:
        if (c == IAC) {
          St = GOT_IAC;
          break;
        }
        // Without binary, CR NUL stands for a bare carriage return.
        if (St == GOT_CR && c == 0 && !Him[OPT_BINARY]) {
          St = DATA;
          break;
        }
        data.push_back(static_cast<char>(c));
        St = (c == '\r' && !Him[OPT_BINARY]) ? GOT_CR : DATA;
        break;
      case GOT_IAC:
        if (c == IAC) {
          data.push_back(static_cast<char>(IAC));
          St = DATA;
        } else if (c >= WILL && c <= DONT) {
          Cmd = c;
          St = GOT_CMD;
        } else if (c == SB) {
          St = IN_SB;
        } else {
          St = DATA;  // NOP, GA, AYT, DM and the rest: nothing to do
        }
        break;
      case GOT_CMD:
        option(Cmd, c, reply);
        St = DATA;
        break;
      case IN_SB:
        if (c == IAC) St = SB_IAC;  // every option that has one is refused
        break;
      case SB_IAC:
        // Only IAC SE ends the block, so a doubled 0xFF inside it is skipped like the rest.
        St = (c == SE) ? DATA : IN_SB;
        break;
    }
  }
}

void telnet::sending(const char* p, std::size_t n, std::string& out) const {
  if (!Active) {
    out.append(p, n);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    out.push_back(static_cast<char>(c));
    if (c == IAC) {
      out.push_back(static_cast<char>(IAC));
    } else if (c == '\r' && !Us[OPT_BINARY] && !(i + 1 < n && p[i + 1] == '\n')) {
      // A CR with LF after it in this buffer goes as it is.
      out.push_back('\0');
    }
  }
}
