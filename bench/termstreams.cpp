/*
 * Builds byte strings that imitate terminal output, mixing words, code-page glyphs and escape
 * sequences by draws from a fixed seed. Each of the three generators lets a draw pick the next
 * piece and appends it until the string holds at least n bytes, then cuts it to exactly n,
 * possibly inside an escape sequence. The helpers append to the caller's string and draw from the
 * caller's Rng, so adding or dropping one draw changes what follows in the stream.
 */
#include "bench/termstreams.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace termstreams {

namespace {

// A linear congruential generator whose state wraps modulo 2^64. The top 31 bits are handed out
// because the low bits repeat in short cycles.
struct Rng {
  uint64_t s;
  uint32_t next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(s >> 33);
  }
  // Gives 0 to n - 1; n must be above zero, since it is the divisor.
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

const char* const kWords[] = {"the",    "system", "file",  "transfer", "modem",  "line",   "connect",
                              "baud",   "error",  "ready", "message",  "board",  "user",   "upload",
                              "a",      "of",     "to",    "and",      "login",  "mail",   "directory",
                              "status", "data",   "block", "packet",   "remote", "host",   "terminal"};
constexpr int kNumWords = sizeof kWords / sizeof kWords[0];

void sgr(std::string& s, int a, int b) {
  s += "\x1b[" + std::to_string(a) + ";" + std::to_string(b) + "m";
}
void pos(std::string& s, int row, int col) {
  s += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

// Words up to `width` columns, a colour change before one word in `every`.
void words(std::string& s, Rng& r, int width, int every) {
  // The width is tested before a word is added, so the last word can run past it: with width 77
  // and col 76, "directory " ends at 86. Colour sequences don't count as columns.
  for (int col = 0; col < width;) {
    if (r.below(every) == 0) sgr(s, r.below(2), 30 + r.below(8));
    const char* w = kWords[r.below(kNumWords)];
    s += w;
    s += ' ';
    col += static_cast<int>(std::strlen(w)) + 1;
  }
}

// Lines of words, some coloured, scrolling the screen.
void text_run(std::string& s, Rng& r, int lines) {
  for (int l = 0; l < lines; ++l) {
    words(s, r, 20 + r.below(58), 12);
    s += "\r\n";
  }
}

// A form: clear, a double-lined frame, fields at positions.
void form(std::string& s, Rng& r) {
  s += "\x1b[2J";
  sgr(s, 1, 36);
  // The bottom edge, top + h - 1, is at most 11 + 27 - 1 = 37.
  const int top = 2 + r.below(10), left = 2 + r.below(20), h = 8 + r.below(20), w = 30 + r.below(40);
  pos(s, top, left);
  s += '\xc9';
  s.append(static_cast<std::size_t>(w - 2), '\xcd');
  s += '\xbb';
  for (int k = 1; k < h - 1; ++k) {
    pos(s, top + k, left);
    s += '\xba';
    // Parameter 0 also resets the background, so the 44 must come after it. The frame's own colour
    // has no reset, hence the explicit 40 before the right edge.
    sgr(s, 0, 37);
    s += "\x1b[44m";
    // A bar at c = 0, 9, 18 and so on, with letters between that shift by one per row: c = 1 gives
    // 'c' for k = 1 and 'd' for k = 2.
    for (int c = 0; c < w - 2; ++c) s += static_cast<char>(c % 9 == 0 ? '\xb3' : 'a' + (c + k) % 26);
    s += "\x1b[40m";
    sgr(s, 1, 36);
    s += '\xba';
  }
  pos(s, top + h - 1, left);
  s += '\xc8';
  s.append(static_cast<std::size_t>(w - 2), '\xcd');
  s += '\xbc';
  for (int f = 0; f < 6; ++f) {
    pos(s, top + 1 + r.below(h - 2), left + 2 + r.below(w / 2));
    sgr(s, 1, 33);
    s += "Field ";
    s += std::to_string(r.below(1000));
    // This also wipes the frame's right edge on the field's row.
    s += "\x1b[K";
  }
  sgr(s, 0, 37);
  pos(s, 55, 1);
}

// Saves and restores the cursor, so the text around it continues where it was. Hours are 10 to 23
// and minutes 10 to 59, which keeps the width constant.
void status(std::string& s, Rng& r) {
  s += "\x1b[s";
  pos(s, 1, 60);
  s += "\x1b[47m\x1b[30m " + std::to_string(10 + r.below(14)) + ":" + std::to_string(10 + r.below(50)) +
       " online \x1b[40m\x1b[37m\x1b[u";
}

std::string listing_stream(std::size_t n) {
  Rng r{12345};
  std::string s;
  s.reserve(n + 8192);
  while (s.size() < n) {
    switch (r.below(10)) {
      case 0: form(s, r); break;
      case 1: status(s, r); break;
      case 2: text_run(s, r, 200 + r.below(400)); break;  // a long listing
      default: text_run(s, r, 5 + r.below(30)); break;
    }
  }
  s.resize(n);
  return s;
}


const char* const kLabels[] = {"Name:", "Age:", "Calls:", "Last on:", "Ratio:", "Files:", "Msgs:", "Node"};

// A row of blocks and box lines on a background.
void graphics_row(std::string& s, Rng& r) {
  static const char kGlyphs[] = "\xb0\xb1\xb2\xdb\xdc\xdf\xc4\xcd\xb3\xba\xda\xbf\xc0\xd9\xfe";
  int col = 0;
  // Stopping at 79 keeps a row from filling an 80-column line, where the CR LF could follow a
  // wrap.
  while (col < 79) {
    sgr(s, r.below(2), 30 + r.below(8));
    s += "\x1b[4" + std::to_string(r.below(8)) + "m";
    const int run = 2 + r.below(10);
    // The - 1 leaves out the string's closing NUL.
    const char g = kGlyphs[r.below(sizeof kGlyphs - 1)];
    for (int k = 0; k < run && col < 79; ++k, ++col) s += g;
  }
  s += "\x1b[0m\r\n";
}

}  // namespace

std::string listing(std::size_t n) { return listing_stream(n); }

std::string bbs(std::size_t n) {
  Rng r{4242};
  std::string s;
  s.reserve(n + 8192);
  while (s.size() < n) {
    switch (r.below(12)) {
      case 0:  // a clear and a screen of labels at positions
        s += "\x1b[0m\x1b[2J";
        for (int k = 0; k < 12; ++k) {
          pos(s, 2 + r.below(50), 2 + r.below(60));
          sgr(s, 1, 30 + r.below(8));
          // The 8 is the length of kLabels and must change with it.
          s += kLabels[r.below(8)];
          sgr(s, 0, 37);
          s += ' ';
          s += std::to_string(r.below(100000));
          s += "\x1b[K";
        }
        pos(s, 55, 1);
        break;
      case 1:
      case 2:
      case 3:
        for (int k = 0, rows = 1 + r.below(6); k < rows; ++k) graphics_row(s, r);
        break;
      default: {  // lines of words, colour changes every few words
        for (int l = 0, lines = 2 + r.below(10); l < lines; ++l) {
          words(s, r, 30 + r.below(48), 3);
          // The reset comes first so that the erase doesn't use a leftover colour.
          s += "\x1b[0m\x1b[K\r\n";
        }
        break;
      }
    }
  }
  s.resize(n);
  return s;
}

std::string unix_screen(std::size_t n) {
  Rng r{777};
  std::string s = "\x1b[?7h\x1b[H\x1b[2J";
  s.reserve(n + 8192);
  auto status = [&] {
    // The literals are split because a hex escape would otherwise swallow the 7 or 8 as another
    // digit. ESC 7 and ESC 8 save and restore the cursor around the status line.
    s += "\x1b" "7\x1b[55;1H\x1b[7m -- INSERT --  line " + std::to_string(r.below(5000)) + ", column " +
         std::to_string(r.below(80)) + "\x1b[K\x1b[m\x1b" "8";
  };
  auto text_line = [&] {
    int col = 0, width = 20 + r.below(58);
    while (col < width) {
      const int style = r.below(10);
      if (style == 0) s += "\x1b[1m";
      if (style == 1) s += "\x1b[4m";
      const char* w = kWords[r.below(kNumWords)];
      s += w;
      if (style < 2) s += "\x1b[m";
      s += ' ';
      col += static_cast<int>(std::strlen(w)) + 1;
    }
    s += "\x1b[K";
  };
  while (s.size() < n) {
    // The region ends at row 53 at most, so the status line on row 55 never scrolls with it.
    const int top = 1 + r.below(4), bot = 50 + r.below(4);
    s += "\x1b[" + std::to_string(top) + ";" + std::to_string(bot) + "r";
    for (int k = 0, steps = 20 + r.below(60); k < steps; ++k) {
      switch (r.below(8)) {
        case 0:  // scroll the region up a line, new line at its foot
          pos(s, bot, 1);
          s += "\n";
          text_line();
          break;
        case 1:  // back up a line: reverse index at the top
          pos(s, top, 1);
          s += "\x1bM";
          text_line();
          break;
        case 2:  // insert lines in the middle
          // Rows top to bot - 1: inserting lines works only with the cursor inside the region.
          pos(s, top + r.below(bot - top), 1);
          s += "\x1b[" + std::to_string(1 + r.below(3)) + "L";
          text_line();
          break;
        case 3:  // delete lines
          pos(s, top + r.below(bot - top), 1);
          s += "\x1b[" + std::to_string(1 + r.below(3)) + "M";
          break;
        case 4: status(); break;
        default:  // a line rewritten in place
          pos(s, top + r.below(bot - top + 1), 1 + r.below(8));
          text_line();
          break;
      }
    }
    s += "\x1b[r";
  }
  s.resize(n);
  return s;
}

}  // namespace termstreams
