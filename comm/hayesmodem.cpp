/*
 * Interprets what the terminal sends, either as AT command lines or as data for the far end,
 * depending on Mode. from_dte() feeds bytes to command_byte(), which collects a line and passes it
 * to execute(), or to online_bytes(), which forwards them and watches for the escape. Dialing only
 * starts in execute(); the call is settled later by dialed(), by tick() when time runs out, or by
 * another typed byte. The caller supplies the time and must call tick() regularly, since no timer
 * runs here.
 */
#include "comm/hayesmodem.h"

#include <cctype>
#include <cstdio>

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
}  // namespace

const char* hayesmodem::word(result r) {
  switch (r) {
    case OK: return "OK";
    case CONNECT: return "CONNECT";
    case RING: return "RING";
    case NO_CARRIER: return "NO CARRIER";
    case ERROR: return "ERROR";
    case NO_DIALTONE: return "NO DIALTONE";
    case BUSY: return "BUSY";
    case NO_ANSWER: return "NO ANSWER";
  }
  return "ERROR";
}

hayesmodem::hayesmodem(io& out) : Out(out) { reset(); }

// Restores the registers and the echo and result settings but leaves Mode and the typed lines
// alone, so Z and &F can use it in the middle of a command line.
void hayesmodem::reset() {
  for (int& s : S) s = 0;
  S[2] = '+';
  S[3] = '\r';
  S[4] = '\n';
  S[5] = 8;
  S[7] = 30;
  S[12] = 50;
  Echo = true;
  Verbal = true;
  Quiet = false;
}

// With the default registers OK goes out as CR LF "OK" CR LF, or as "0" CR when Verbal is off.
// Quiet silences only these result codes; echo and say() still reach the terminal.
void hayesmodem::respond(result r) {
  if (Quiet) return;
  std::string s;
  char cr = static_cast<char>(S[3]), lf = static_cast<char>(S[4]);
  if (Verbal) {
    s = std::string{cr, lf} + word(r) + std::string{cr, lf};
  } else {
    s = std::to_string(static_cast<int>(r)) + cr;
  }
  Out.to_dte(s.data(), s.size());
}

void hayesmodem::say(const std::string& text) {
  char cr = static_cast<char>(S[3]), lf = static_cast<char>(S[4]);
  std::string s = Verbal ? std::string{cr, lf} + text + std::string{cr, lf} : text + cr + lf;
  Out.to_dte(s.data(), s.size());
}

// Mode is looked at again for each byte, because a command line that ends inside this block can
// change it. A byte that cancels a call is itself discarded.
void hayesmodem::from_dte(const char* p, std::size_t n, uint32_t now) {
  for (std::size_t i = 0; i < n; ++i) {
    if (Mode == ONLINE) {  // on line (or back on it after ATO): the rest is data
      online_bytes(p + i, n - i, now);
      return;
    }
    if (Mode == DIALING) {
      // Any character cancels a call that is still being made.
      Out.hangup();
      Mode = COMMAND;
      respond(NO_CARRIER);
      continue;
    }
    command_byte(p[i], now);
  }
}

void hayesmodem::online_bytes(const char* p, std::size_t n, uint32_t now) {
  if (n == 0) return;
  // S12 counts fiftieths of a second, 20 ms each, so the default 50 gives 1000 ms.
  uint32_t guard = static_cast<uint32_t>(S[12]) * 20;
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps.
    bool quiet_before = !HaveLast || now - LastByte >= guard;
    unsigned char c = static_cast<unsigned char>(p[i]);
    // The first escape character needs a quiet guard time before it, and the next ones must follow
    // within it. "+++" in one block after 1.5 s of silence counts 1, 2, 3. A guard of 0 drops the
    // timing, and an S2 above 127 turns the escape off.
    if (S[2] <= 127 && c == S[2] && (Pluses > 0 ? !quiet_before || guard == 0 : quiet_before)) {
      ++Pluses;
      if (Pluses > 3) Pluses = 0;
    } else {
      Pluses = 0;
    }
    HaveLast = true;
    LastByte = now;
  }
  // The escape characters are forwarded like other data, and before tick() can leave the on-line
  // state.
  Out.to_net(p, n);
  if (Pluses == 3 && guard == 0) tick(now);
}

int hayesmodem::tick(uint32_t now) {
  if (Mode == DIALING) {
    uint32_t limit = static_cast<uint32_t>(S[7]) * 1000;
    if (now - DialStart >= limit) {
      Out.hangup();
      Mode = COMMAND;
      respond(NO_ANSWER);
      return -1;
    }
    // With S7 at 30 and 12 seconds gone, this returns 18000.
    return static_cast<int>(limit - (now - DialStart));
  }
  if (Mode == ONLINE && Pluses == 3) {
    uint32_t guard = static_cast<uint32_t>(S[12]) * 20;
    // Silence is also needed after the third character: any further byte would have reset Pluses
    // in online_bytes().
    if (now - LastByte >= guard) {
      Pluses = 0;
      Mode = ONLINE_COMMAND;
      Line.clear();
      respond(OK);
      return -1;
    }
    return static_cast<int>(guard - (now - LastByte));
  }
  return -1;
}

void hayesmodem::dialed(result r, uint32_t now) {
  // An outcome that arrives after the call was cancelled or timed out is ignored.
  if (Mode != DIALING) return;
  if (r == CONNECT) {
    Mode = ONLINE;
    // The connection counts as the last activity, so an escape needs a full guard time from here.
    HaveLast = true;
    LastByte = now;
    Pluses = 0;
  } else {
    Out.hangup();
    Mode = COMMAND;
  }
  respond(r);
}

void hayesmodem::dropped() {
  if (!carrier()) return;
  Out.hangup();
  Mode = COMMAND;
  Pluses = 0;
  respond(NO_CARRIER);
}

void hayesmodem::dtr_dropped() {
  if (Mode == COMMAND) return;
  Out.hangup();
  bool was = carrier() || Mode == DIALING;
  Mode = COMMAND;
  Pluses = 0;
  if (was) respond(NO_CARRIER);
}

void hayesmodem::command_byte(char c, uint32_t now) {
  // Echo comes before interpretation, so the line that switches it off is still echoed, its end
  // included.
  if (Echo) Out.to_dte(&c, 1);
  // A/ repeats the last command line at once.
  if (c == '/' && (Prev == 'A' || Prev == 'a') && Line.size() == 1) {
    Prev = 0;
    Line.clear();
    if (Echo) {
      char cr = static_cast<char>(S[3]);
      Out.to_dte(&cr, 1);
    }
    execute(LastLine, now);
    return;
  }
  Prev = c;
  if (c == static_cast<char>(S[3])) {
    std::string line;
    line.swap(Line);
    // Whatever comes before the attention characters is not a command.
    std::size_t at = std::string::npos;
    // "xxATE0" is run and remembered as "ATE0". A line without AT gets no answer and leaves
    // LastLine as it was.
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
      if (upper(line[i]) == 'A' && upper(line[i + 1]) == 'T') {
        at = i;
        break;
      }
    if (at == std::string::npos) return;
    LastLine = line.substr(at);
    execute(LastLine, now);
    return;
  }
  if (c == static_cast<char>(S[5])) {
    if (!Line.empty()) {
      Line.pop_back();
      // The echoed backspace has already moved the cursor left; the space blanks the character and
      // the second backspace returns to its place.
      if (Echo) Out.to_dte(" \b", 2);
    }
    return;
  }
  if (Line.size() < 255) Line.push_back(c);
}

void hayesmodem::execute(const std::string& line, uint32_t now) {
  // `line` begins with AT; spaces and control characters between commands
  // are not significant.
  std::string cmd;
  for (std::size_t i = 2; i < line.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (upper(static_cast<char>(c)) == 'D') {  // the dial string keeps its case
      cmd.push_back('D');
      cmd.append(line, i + 1, std::string::npos);
      break;
    }
    if (c > ' ' && c < 127) cmd.push_back(upper(static_cast<char>(c)));
  }
  std::size_t i = 0;
  // Without digits it returns dflt and consumes nothing. The cap at 9999 prevents overflow while
  // the remaining digits are still skipped.
  auto number = [&](int dflt) {
    if (i >= cmd.size() || !is_digit(cmd[i])) return dflt;
    int v = 0;
    while (i < cmd.size() && is_digit(cmd[i])) {
      v = v * 10 + (cmd[i] - '0');
      if (v > 9999) v = 9999;
      ++i;
    }
    return v;
  };
  // Commands take effect one by one. An error ends the line but undoes nothing: "ATE0B" turns echo
  // off and then answers ERROR.
  while (i < cmd.size()) {
    char c = cmd[i++];
    if (c == '&') {
      if (i >= cmd.size()) return respond(ERROR);
      char k = cmd[i++];
      int v = number(0);
      if (k == 'F') {
        reset();
      } else if (!(k == 'C' || k == 'D' || k == 'K') || v > 6) {
        return respond(ERROR);
      }
      continue;
    }
    switch (c) {
      case 'E': {
        int v = number(0);
        if (v > 1) return respond(ERROR);
        Echo = v == 1;
        break;
      }
      case 'V': {
        int v = number(0);
        if (v > 1) return respond(ERROR);
        Verbal = v == 1;
        break;
      }
      case 'Q': {
        int v = number(0);
        if (v > 1) return respond(ERROR);
        Quiet = v == 1;
        break;
      }
      case 'L':
      case 'M':
      case 'X': {
        int v = number(0);
        if (v > (c == 'X' ? 4 : 3)) return respond(ERROR);
        break;
      }
      case 'Z':
        number(0);
        if (carrier()) Out.hangup();
        Mode = COMMAND;
        reset();
        break;
      case 'H': {
        int v = number(0);
        if (v > 1) return respond(ERROR);
        if (carrier()) Out.hangup();
        Mode = COMMAND;
        break;
      }
      case 'O':
        number(0);
        if (Mode != ONLINE_COMMAND) return respond(NO_CARRIER);
        Mode = ONLINE;
        HaveLast = true;
        LastByte = now;
        Pluses = 0;
        return respond(CONNECT);
      case 'A':
        // No calls come in to this modem.
        return respond(NO_CARRIER);
      case 'I': {
        int v = number(0);
        say(v == 0 ? "VyxTerm built-in modem: dials TCP hosts (ATDT host:port)" : "0");
        break;
      }
      case 'S': {
        int r = number(-1);
        if (r < 0 || !(r == 0 || r == 2 || r == 3 || r == 4 || r == 5 || r == 7 || r == 12))
          return respond(ERROR);
        if (i < cmd.size() && cmd[i] == '?') {
          ++i;
          char buf[8];
          std::snprintf(buf, sizeof buf, "%03d", S[r]);
          say(buf);
        } else if (i < cmd.size() && cmd[i] == '=') {
          ++i;
          int v = number(0);
          // Registers used as characters stop at 127. S7 may not be 0, since tick() would then end
          // a call at once.
          int top = (r == 3 || r == 4 || r == 5) ? 127 : 255;
          if (v > top || (r == 7 && v == 0)) return respond(ERROR);
          S[r] = v;
        } else {
          return respond(ERROR);
        }
        break;
      }
      case 'D': {
        if (carrier()) return respond(ERROR);
        std::string num = cmd.substr(i);
        // T (tone) and P (pulse) choose how a telephone would be dialed.
        std::size_t b = 0;
        while (b < num.size() && static_cast<unsigned char>(num[b]) <= ' ') ++b;
        if (b < num.size() && (upper(num[b]) == 'T' || upper(num[b]) == 'P')) ++b;
        std::string clean;
        for (std::size_t k = b; k < num.size(); ++k) {
          unsigned char ch = static_cast<unsigned char>(num[k]);
          if (ch > ' ' && ch < 127) clean.push_back(static_cast<char>(ch));
        }
        if (!clean.empty() && clean.back() == ';') clean.pop_back();
        // Mode must be DIALING before the call to dial(), which may report through dialed() before
        // it returns; dialed() ignores outcomes in other modes.
        Mode = DIALING;
        DialStart = now;
        Out.dial(clean);
        // No OK here: the result code follows when the call is settled.
        return;
      }
      default:
        return respond(ERROR);
    }
  }
  respond(OK);
}
