// The same bytes through our decoder and through libvterm, cell by cell
// (character, glyph colour, background), and real programs run under a
// pseudo-terminal to get such bytes: the corpus, vttest and ANSI art tests.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/graphics.h"
#include "term/cp437.h"
#include "term/textplane.h"

namespace vtcompare {

constexpr int kCols = 80, kRows = 55;

struct Cell {
  unsigned char ch;  // code page 437; 0 and ' ' both blank
  int fg, bg;
};
using Screen = std::vector<Cell>;

inline bool blank(unsigned char c) { return c == 0 || c == ' ' || c == 0xFF; }

// Our plane: the main window of the program, the emulation of TERM.
inline Screen ours(const std::string& bytes, int emulation, std::string* replies = nullptr) {
  cleardevice();
  textplane tp(0, 17, 640, 445, 15, 0);
  tp.show();
  tp.setcsr(1);
  tp.settermem(emulation);
  tp.write(bytes.data(), bytes.size());
  if (replies) *replies = tp.takereplies();
  Screen s;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      attr a = tp.shownattr(c, r);
      s.push_back({static_cast<unsigned char>(tp.cellchar(c, r)), a.Fgd, a.Bkg});
    }
  return s;
}

// The ANSI colour index of libvterm as a palette colour.
inline int palette(const VTermColor& col, int def) {
  static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (!VTERM_COLOR_IS_INDEXED(&col)) return def;
  int i = col.indexed.idx;
  if (i < 8) return kAnsi[i];
  if (i < 16) return kAnsi[i - 8] + 8;
  return def;
}

// libvterm's screen after the same bytes, in our terms: bold brightens the
// glyph colour, reverse swaps the two.  For ANSI (code page 437 on the line,
// as on a PC screen) the bytes 0x80 and above, and the control codes a PC
// shows as glyphs (all but NUL, BEL, BS, HT, LF, CR, CAN, SUB and ESC), go
// to it as the UTF-8 of their glyphs; for VT100 it gets the bytes as they
// are.  A VT100 has no colours: for it the
// colours are dropped and underlined text takes the underline colour.
inline Screen theirs(const std::string& bytes, int emulation) {
  std::string in;
  if (emulation == 1) {
    for (unsigned char b : bytes) {
      const bool glyph = b >= 0x80 || (b >= 1 && b < 0x20 && b != 7 && b != 8 && b != 9 && b != 10 &&
                                        b != 13 && b != 0x18 && b != 0x1A && b != 0x1B);
      if (!glyph) {
        in.push_back(static_cast<char>(b));
        continue;
      }
      uint32_t u = cp437::to_unicode(b);
      if (u < 0x800) {
        in.push_back(static_cast<char>(0xC0 | (u >> 6)));
      } else {
        in.push_back(static_cast<char>(0xE0 | (u >> 12)));
        in.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      }
      in.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  } else {
    in = bytes;
  }
  VTerm* vt = vterm_new(kRows, kCols);
  vterm_set_utf8(vt, 1);
  VTermScreen* scr = vterm_obtain_screen(vt);
  vterm_screen_reset(scr, 1);
  vterm_input_write(vt, in.data(), in.size());
  Screen s;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      VTermScreenCell cell;
      vterm_screen_get_cell(scr, VTermPos{r, c}, &cell);
      uint32_t u = cell.chars[0];
      unsigned char ch = u == 0 ? 0 : cp437::from_unicode(u);
      if (u != 0 && ch == 0) ch = cp437::kReplacement;
      int fg = palette(cell.fg, 7), bg = palette(cell.bg, 0);
      if (emulation == 2) {
        fg = cell.attrs.underline ? 3 : 7;
        bg = 0;
      }
      if (cell.attrs.bold && (fg < 8)) fg += 8;
      if (cell.attrs.reverse) std::swap(fg, bg);
      s.push_back({ch, fg, bg});
    }
  vterm_free(vt);
  return s;
}

// The bytes with the wrap of ANSI.SYS spelled out for a terminal that waits
// at the last column: a carriage return and line feed after every character
// that fills column 80.  The column is followed through the characters and
// the movements the art uses (CR, BS, HT, CSI C, D, G, H, f, s, u).
inline std::string ansi_wrap_spelled_out(const std::string& in) {
  std::string out;
  int col = 0, saved = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(in[i]);
    if (b == 0x1B && i + 1 < in.size() && in[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < in.size() && static_cast<unsigned char>(in[j]) >= 0x20 && static_cast<unsigned char>(in[j]) < 0x40) ++j;
      if (j >= in.size()) {
        out.append(in, i, std::string::npos);
        break;
      }
      const std::string par = in.substr(i + 2, j - i - 2);
      const int n = std::max(1, std::atoi(par.c_str()));
      const std::size_t semi = par.find(';');
      const int m = semi == std::string::npos ? 1 : std::max(1, std::atoi(par.c_str() + semi + 1));
      switch (in[j]) {
        case 'C': col = std::min(79, col + n); break;
        case 'D': col = std::max(0, col - n); break;
        case 'G': col = std::min(79, n - 1); break;
        case 'H':
        case 'f': col = std::min(79, m - 1); break;
        case 's': saved = col; break;
        case 'u': col = saved; break;
        default: break;
      }
      out.append(in, i, j - i + 1);
      i = j;
      continue;
    }
    out.push_back(static_cast<char>(b));
    if (b == '\r') col = 0;
    else if (b == 8) col = std::max(0, col - 1);
    else if (b == 9) col = std::min(79, (col / 8 + 1) * 8);
    else if (b >= 0x20 || (b >= 1 && b != 7 && b != 10 && b != 0x18 && b != 0x1A && b != 0x1B)) {
      if (++col == 80) {
        out += "\r\n";
        col = 0;
      }
    }
  }
  return out;
}

// Cells that differ: in the character (blanks alike), in the background,
// or in the glyph colour of a cell that shows a glyph.
inline int differing(const Screen& a, const Screen& b, std::string* first = nullptr) {
  int n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const Cell &x = a[i], &y = b[i];
    const bool xb = blank(x.ch), yb = blank(y.ch);
    bool diff = xb != yb || (!xb && x.ch != y.ch) || x.bg != y.bg || (!xb && x.fg != y.fg);
    if (diff) {
      if (first && first->empty())
        *first = "row " + std::to_string(i / kCols) + " col " + std::to_string(i % kCols) + ": ours " +
                 std::to_string(x.ch) + "/" + std::to_string(x.fg) + "/" + std::to_string(x.bg) +
                 ", libvterm " + std::to_string(y.ch) + "/" + std::to_string(y.fg) + "/" + std::to_string(y.bg);
      ++n;
    }
  }
  return n;
}

// One step of a session: wait, then type.
struct Step {
  int wait_ms;
  std::string keys;
};

// Runs `command` under /bin/sh on a new pseudo-terminal of 80 by 55 with
// TERM set, types the steps' keys after their waits, and returns everything
// the program wrote until it ended (or until `limit_ms` after the last step,
// when it is hung up).
inline std::string capture(const std::string& command, const std::string& term,
                           const std::vector<Step>& steps, int limit_ms = 5000) {
  int m = posix_openpt(O_RDWR | O_NOCTTY);
  if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) return {};
  const char* name = ptsname(m);
  if (!name) return {};
  std::string slave = name;
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int s = open(slave.c_str(), O_RDWR);
    ioctl(s, TIOCSCTTY, 0);
    winsize ws{};
    ws.ws_row = kRows;
    ws.ws_col = kCols;
    ioctl(s, TIOCSWINSZ, &ws);
    dup2(s, 0);
    dup2(s, 1);
    dup2(s, 2);
    if (s > 2) close(s);
    close(m);
    setenv("TERM", term.c_str(), 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("COLUMNS");
    unsetenv("LINES");
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string out;
  auto read_for = [&](int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      if (left <= 0) return true;
      pollfd p{m, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) continue;
      char buf[65536];
      ssize_t n = read(m, buf, sizeof buf);
      if (n <= 0) return false;  // the program ended
      out.append(buf, static_cast<std::size_t>(n));
    }
  };
  bool alive = true;
  for (const Step& st : steps) {
    if (alive) alive = read_for(st.wait_ms);
    if (alive && !st.keys.empty() && write(m, st.keys.data(), st.keys.size()) < 0) alive = false;
  }
  if (alive) read_for(limit_ms);
  kill(pid, SIGHUP);
  kill(pid, SIGKILL);
  int status;
  waitpid(pid, &status, 0);
  close(m);
  return out;
}

}  // namespace vtcompare
