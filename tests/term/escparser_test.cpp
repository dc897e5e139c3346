// The parser's whole-sequence path takes exactly what the byte-by-byte path
// takes, and leaves alone every form it does not cover.
#include <gtest/gtest.h>

#include <string>

#include "term/escparser.h"

namespace {

// Each table row drives two parsers from the same starting state: `before` is stepped into both,
// then one gets `csi_run` over the sequence plus trailing bytes while the other steps through the
// sequence alone. For a row marked as taken, the position, the last event and the parsed fields
// are compared, then more input goes through both to expose leftover state. A refused row ends
// early, once the pointer is seen not to have moved.
struct RunCase {
  const char* name;
  std::string before;  // fed byte by byte first
  std::string seq;
  bool taken;
  std::string after = "";  // in the run behind the sequence, not part of it
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class CsiRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(CsiRun, MatchesTheByteByBytePath) {
  const RunCase& c = GetParam();
  escparser fast, slow;
  for (char ch : c.before) {
    fast.step(static_cast<unsigned char>(ch));
    slow.step(static_cast<unsigned char>(ch));
  }
  // `run` must outlive the pointers into it. With "\x1b[5C" and "abc" it holds seven bytes, and
  // `p` has to stop after four.
  const std::string run = c.seq + c.after;
  const auto* begin = reinterpret_cast<const unsigned char*>(run.data());
  const auto* end = begin + run.size();
  const unsigned char* p = begin;
  ASSERT_EQ(fast.csi_run(p, end), c.taken);
  if (!c.taken) {
    EXPECT_EQ(p, begin);
    return;
  }
  EXPECT_EQ(p, begin + c.seq.size());
  // Only the event of the last byte counts, so the stepped parser must report Csi exactly on the
  // final byte.
  escparser::Event last = escparser::None;
  for (char ch : c.seq) last = slow.step(static_cast<unsigned char>(ch));
  ASSERT_EQ(last, escparser::Csi);
  EXPECT_TRUE(fast.ground());
  EXPECT_EQ(fast.final(), slow.final());
  EXPECT_EQ(fast.marker(), slow.marker());
  EXPECT_EQ(fast.ninter(), slow.ninter());
  ASSERT_EQ(fast.nparams(), slow.nparams());
  // The bound is inclusive, so the index just past the last kept parameter is compared too.
  for (int k = 0; k <= escparser::kMaxParams; ++k) {
    EXPECT_EQ(fast.param(k, -7), slow.param(k, -7)) << k;
  }
  // What follows is parsed the same way by both.
  for (const char* more : {"\x1b[2;3H", "x"}) {
    for (const char* q = more; *q; ++q) {
      const auto u = static_cast<unsigned char>(*q);
      ASSERT_EQ(fast.step(u), slow.step(u));
    }
    EXPECT_EQ(fast.final(), slow.final());
    EXPECT_EQ(fast.param(1), slow.param(1));
  }
}

// Builds "1;2;...;20;m": the trailing semicolon leaves an empty parameter after the twentieth.
std::string many_params() {
  std::string s = "\x1b[";
  for (int k = 0; k < 20; ++k) s += std::to_string(k + 1) + ";";
  return s + "m";
}

// The row's name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Forms, CsiRun,
    ::testing::Values(RunCase{"NoParameters", "", "\x1b[m", true},
                      RunCase{"TwoParameters", "", "\x1b[1;33m", true},
                      RunCase{"EmptyFirstParameter", "", "\x1b[;5H", true},
                      RunCase{"EmptyMiddleAndLast", "", "\x1b[1;;3;r", true},
                      RunCase{"PrivateMarker", "", "\x1b[?25l", true},
                      RunCase{"MarkerAlone", "", "\x1b[>c", true},
                      RunCase{"HugeValueHeld", "", "\x1b[99999999999m", true},
                      RunCase{"MoreParametersThanKept", "", many_params(), true},
                      RunCase{"FinalThatIsNotALetter", "", "\x1b[2@", true},
                      RunCase{"TextAfterIsNotTaken", "", "\x1b[5C", true, "abc"},
                      RunCase{"NextSequenceIsNotTaken", "", "\x1b[0m", true, "\x1b[1m"},
                      RunCase{"SubParameter", "", "\x1b[38:5:1m", false},
                      RunCase{"Intermediate", "", "\x1b[2 q", false},
                      RunCase{"ControlInside", "", "\x1b[1\r2m", false},
                      RunCase{"SecondMarker", "", "\x1b[?1?2h", false},
                      RunCase{"Unfinished", "", "\x1b[12;4", false},
                      RunCase{"OnlyTheIntroducer", "", "\x1b[", false},
                      RunCase{"NotAControlSequence", "", "\x1bM", false},
                      RunCase{"InsideAString", "\x1b]0;title", "\x1b[1m", false},
                      RunCase{"InsideASequence", "\x1b[3", "\x1b[1m", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
