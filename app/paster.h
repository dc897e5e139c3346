// Pasted text on its way to the line.  A paste is sent as typed text is:
// each line end as CR (with a LF after it when the line-feed option is on),
// in the line's character encoding.  A short paste goes out at once; a long
// one a line at a time with a pause after each, so that a board's input
// buffer keeps up, and Esc stops it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes for the line of a pasted UTF-8 text.  `utf8_line`: the line
// carries UTF-8 (VT100); otherwise code page 437 (characters it lacks become
// '?', and bytes that are not UTF-8 are kept as they are).
std::string paste_bytes(const std::string& utf8, bool utf8_line, bool olft);

class paster {
 public:
  static constexpr std::size_t kBurst = 4096;   // a paste up to this size goes at once
  static constexpr int kLinePauseMs = 10;       // the pause after each line of a longer one

  // Queues the bytes of a paste behind any still going out.
  void add(const std::string& bytes);
  bool active() const { return pos_ < pending_.size(); }
  // What is due at `now_ms`: everything of a short paste, else the next line
  // once the pause after the last one has passed; empty when nothing is due.
  std::string take(uint32_t now_ms);
  // Milliseconds until the next piece is due (0: now); -1 when none waits.
  int wait_ms(uint32_t now_ms) const;
  void cancel();

 private:
  std::string pending_;
  std::size_t pos_ = 0;
  bool paced_ = false;
  uint32_t next_ms_ = 0;
};
