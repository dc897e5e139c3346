// Pasted text as it goes to the line: line ends, encodings, pacing.
#include <gtest/gtest.h>

#include "app/paster.h"

namespace {

// Each row goes through paste_bytes once, and its name is printed on a mismatch. CR LF counts as
// one line end, so "b\r\nc" gets a single CR, while "\n\n" gets two.
TEST(PasteBytes, LineEndsAndEncodings) {
  struct Case {
    const char* name;
    std::string text;
    bool utf8_line, olft;
    std::string want;
  };
  const Case cases[] = {
      {"LfCrLfAndCrEachEndOneLine", "a\nb\r\nc\rd", false, false, "a\rb\rc\rd"},
      {"LineFeedOptionAddsLfAfterCr", "a\nb\r\n", false, true, "a\r\nb\r\n"},
      {"EmptyLinesStay", "\n\n", false, false, "\r\r"},
      {"Cp437LineGetsTheCodePageByte", "caf\xC3\xA9 \xE2\x96\x88", false, false, "caf\x82 \xDB"},
      {"Cp437LineMarksWhatItLacks", "\xE2\x82\xAC", false, false, "?"},
      {"Utf8LineKeepsUtf8", "\xC3\xA4\n", true, false, "\xC3\xA4\r"},
      {"NotUtf8KeptOnACodePageLine", "\x84x", false, false, "\x84x"},
      {"NotUtf8DroppedOnAUtf8Line", "\xFF" "a\xC3", true, false, "a"},
      {"OverlongIsNotACharacter", "\xC0\xAF", true, false, ""},
      {"TabsAndControlsPass", "a\tb\x1b", false, false, "a\tb\x1b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(paste_bytes(c.text, c.utf8_line, c.olft), c.want) << c.name;
}

TEST(Paster, AShortPasteGoesAtOnce) {
  paster p;
  p.add("one\rtwo\r");
  EXPECT_EQ(p.wait_ms(100), 0);
  EXPECT_EQ(p.take(100), "one\rtwo\r");
  EXPECT_FALSE(p.active());
  // With nothing queued the wait is -1, which keeps an idle paster apart from one whose bytes are
  // due now (0).
  EXPECT_EQ(p.wait_ms(100), -1);
}

TEST(Paster, ALongPasteGoesALineAtATimeWithAPauseAfterEach) {
  std::string text;
  // A hundred lines of 60 letters and a CR make 6100 bytes, so each piece must be 61 bytes long
  // and end in the CR.
  for (int i = 0; i < 100; ++i) text += std::string(60, 'a' + i % 26) + "\r";
  paster p;
  p.add(text);
  std::string out;
  uint32_t now = 1000;
  int pieces = 0;
  while (p.active()) {
    ASSERT_EQ(p.wait_ms(now), 0);
    std::string piece = p.take(now);
    ASSERT_EQ(piece.size(), 61u);
    ASSERT_EQ(piece.back(), '\r');
    out += piece;
    ++pieces;
    // The last piece leaves nothing queued, so no pause follows it to check.
    if (!p.active()) break;
    EXPECT_EQ(p.wait_ms(now), paster::kLinePauseMs);
    // A take one millisecond early must return nothing and lose nothing, or the final comparison
    // of out with text fails.
    EXPECT_EQ(p.take(now + paster::kLinePauseMs - 1), "");   // not yet
    now += paster::kLinePauseMs;
  }
  EXPECT_EQ(pieces, 100);
  EXPECT_EQ(out, text);
}

TEST(Paster, ALineLongerThanABurstIsCutIntoBursts) {
  paster p;
  p.add(std::string(3 * paster::kBurst, 'x'));
  EXPECT_EQ(p.take(0).size(), paster::kBurst);
  EXPECT_EQ(p.take(paster::kLinePauseMs).size(), paster::kBurst);
}

TEST(Paster, CancelDropsTheRest) {
  paster p;
  p.add(std::string(10000, 'x') + "\r");
  p.take(0);
  p.cancel();
  // An empty take alone could also mean a pause still running; active() shows that the queue is
  // gone.
  EXPECT_FALSE(p.active());
  EXPECT_EQ(p.take(1000), "");
}

}  // namespace
