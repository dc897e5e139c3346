// The Zmodem wire layer on a real pseudo-terminal: what goes out for each
// kind of byte and header, and what the readers take and refuse.
#include <gtest/gtest.h>

#include <string>

#include "tests/xfer/xfer_support.h"
#include "xfer/crc.h"
#include "xfer/zframe.h"

namespace {

using xt::Far;
using xt::TempDir;
using namespace zm;

// The port must stay declared before the far side: members are built in declaration order, and Far
// is opened with the name the port reports. They go away in the reverse order.
struct Line {
  std::unique_ptr<commport> port = xt::open_port("pty");
  std::unique_ptr<Far> far = std::make_unique<Far>(port->linename());
  Line() {
    // Options is shared by the whole program, and whether a CR is escaped depends on the byte
    // before it, so both start fresh here. A test that wants EscAll has to set it after building
    // its Line.
    Options.clear();
    zreset_encoder();
    port->settmot(3);
  }
  ~Line() { Options.clear(); }
  // What the port sent, once it has gone out.
  std::string sent() {
    return far->drain(150);
  }
};

// The loop takes unsigned char so that 0x91 prints as "91" and is not sign-extended. Two digits, a
// space and the closing zero fill b exactly. An empty string has no last space to remove, hence
// the check before pop_back.
std::string hex(const std::string& s) {
  std::string r;
  char b[4];
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02x ", c);
    r += b;
  }
  if (!r.empty()) r.pop_back();
  return r;
}

// ---- escaping ------------------------------------------------------------------------

struct EscCase {
  const char* name;
  std::string in;   // bytes given to Sencode, in order
  bool escall;
  std::string out;  // bytes on the line
};

class Escaping : public ::testing::TestWithParam<EscCase> {};

TEST_P(Escaping, BytesGoOutAsExpected) {
  const EscCase& c = GetParam();
  Line l;
  Options.EscAll = c.escall;
  for (char ch : c.in) Sencode(*l.port, ch);
  EXPECT_EQ(hex(l.sent()), hex(c.out));
}

// An escaped byte goes out as ZDLE and then the byte XOR 0x40, so 0x91 becomes 18 d1. CR is
// escaped only after '@', with the high bit ignored in both: c0 8d becomes c0 18 cd. Inputs
// holding a zero byte need the explicit length, or the string would end there.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Escaping,
    ::testing::Values(
        EscCase{"zdle", "\x18", false, "\x18\x58"},
        EscCase{"xon_high", "\x91", false, "\x18\xd1"},
        EscCase{"dle_xon_xoff", std::string("\x10\x11\x13\x90\x93", 5), false,
                "\x18\x50\x18\x51\x18\x53\x18\xd0\x18\xd3"},
        EscCase{"cr_after_at", "@\r", false, "@\x18\x4d"},
        EscCase{"cr_after_high_at", "\xc0\x8d", false, "\xc0\x18\xcd"},
        EscCase{"cr_elsewhere", "a\r\x8d", false, "a\r\x8d"},
        EscCase{"rubouts_plain", "\x7f\xff", false, "\x7f\xff"},
        EscCase{"control_plain", std::string("\x01\x00\x1b", 3), false, std::string("\x01\x00\x1b", 3)},
        EscCase{"control_escall", std::string("\x01\x00\x9b", 3), true, std::string("\x18\x41\x18\x40\x18\xdb", 6)},
        EscCase{"printable_escall", "Az~", true, "Az~"}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- headers -------------------------------------------------------------------------

TEST(ZHeaders, HexZrinitIsTheKnownText) {
  // The one flag, 3, ends up in the last data byte, giving 01 00 00 00 03. The expected literal is
  // split after \x18 because a following B would be read as one more hex digit.
  Line l;
  szhdr(*l.port, ZHeader::flags(ZRINIT, ZHEX, 3));
  // Two '*' before a hexadecimal header, as lrzsz's sender needs them.
  EXPECT_EQ(l.sent(), std::string("**\x18" "B0100000003" "9a32\r\x8a\x11"));
}

TEST(ZHeaders, PositionsAreLittleEndian) {
  ZHeader h = ZHeader::at(ZRPOS, ZHEX, 0x12345678u);
  EXPECT_EQ(h.data[0], 0x78);
  EXPECT_EQ(h.data[3], 0x12);
  EXPECT_EQ(getpos(h.data), 0x12345678u);
  // Flags fill the data from the end: the first goes to data[3], the second to data[2].
  ZHeader f = ZHeader::flags(ZFILE, ZBIN, 1, 6);
  EXPECT_EQ(f.data[3], 1);
  EXPECT_EQ(f.data[2], 6);
}

struct HdrCase {
  char fmt;
  int type;
  uint32_t pos;
};

class HeaderRoundTrip : public ::testing::TestWithParam<HdrCase> {};

// A header goes out and comes back (the far side echoes the bytes) as the
// same type, data and format.
TEST_P(HeaderRoundTrip, ReadsBackWhatWasSent) {
  const HdrCase& c = GetParam();
  Line l;
  szhdr(*l.port, ZHeader::at(static_cast<char>(c.type), c.fmt, c.pos));
  std::string wire = l.sent();
  ASSERT_FALSE(wire.empty());
  // The noise holds no '*', so the reader has to search past it before the real header starts.
  l.far->send("noise before the header " + wire);
  ZHeader got;
  EXPECT_EQ(getzhdr(*l.port, got), c.type);
  EXPECT_EQ(got.HB32, c.fmt);
  EXPECT_EQ(got.pos(), c.pos);
}

// The positions are picked for their bytes. 0x18111391 goes out as 91 13 11 18, each of which
// needs escaping; 0x0d40 puts a CR right after 0x40, which is '@'. ZMAXTYPE itself must still be
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Formats, HeaderRoundTrip,
    ::testing::Values(HdrCase{ZHEX, ZRPOS, 0x01020304u}, HdrCase{ZBIN, ZDATA, 0x18111391u},
                      HdrCase{ZBIN32, ZDATA, 0xFFFFFFFFu}, HdrCase{ZBIN, ZEOF, 0x00000d40u},
                      HdrCase{ZHEX, ZMAXTYPE, 0}),
    [](const auto& i) {
      return std::string(1, i.param.fmt) + "_type" + std::to_string(i.param.type);
    });

// A header after another one: the format of each is its own.
TEST(ZHeaders, EachHeaderTellsItsOwnFormat) {
  Line l;
  szhdr(*l.port, ZHeader::at(ZDATA, ZBIN32, 5));
  szhdr(*l.port, ZHeader::at(ZDATA, ZBIN, 6));
  // Both headers arrive in one piece, so the first read must stop exactly at its own end and leave
  // the second intact.
  l.far->send(l.sent());
  ZHeader h;
  ASSERT_EQ(getzhdr(*l.port, h), ZDATA);
  EXPECT_EQ(h.HB32, ZBIN32);
  ASSERT_EQ(getzhdr(*l.port, h), ZDATA);
  EXPECT_EQ(h.HB32, ZBIN);
  EXPECT_EQ(h.pos(), 6u);
}

struct BadHdrCase {
  const char* name;
  std::string wire;
  int result;
};

class BadHeaders : public ::testing::TestWithParam<BadHdrCase> {};

TEST_P(BadHeaders, AreRefused) {
  Line l;
  l.far->send(GetParam().wire);
  ZHeader h;
  EXPECT_EQ(getzhdr(*l.port, h), GetParam().result);
  // A failed read also marks the header's type: 0xFF for garbled, 0xFE for a timeout. The cast
  // matters where char is signed.
  EXPECT_EQ(static_cast<unsigned char>(h.type), GetParam().result == GARBLED ? 0xFF : 0xFE);
}

// The result depends on how far the reader got. Without a header start and a known format letter
// the search runs on into TIMEDOUT; once the letter is seen, a bad digit, a wrong CRC or silence
// gives GARBLED. "capital_hex" differs from a good header only in the A of its CRC.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadHeaders,
    ::testing::Values(
        BadHdrCase{"capital_hex", std::string("*\x18" "B0100000003" "9A32\r\x8a\x11"), GARBLED},
        BadHdrCase{"hex_crc_wrong", std::string("*\x18" "B0100000003" "9a33\r\x8a\x11"), GARBLED},
        BadHdrCase{"hex_type_too_high", std::string("*\x18" "B1400000000" "0000\r\x8a"), GARBLED},
        BadHdrCase{"hex_short", std::string("*\x18" "B01000\r\n"), GARBLED},
        // Not a header start: '*' and an escaped byte, as inside data.
        BadHdrCase{"no_format_letter", std::string("*\x18" "X0100000003"), TIMEDOUT},
        BadHdrCase{"binary_cut_short", std::string("*\x18" "A\x0a\x01"), GARBLED},
        BadHdrCase{"nothing", std::string(), TIMEDOUT},
        BadHdrCase{"only_noise", std::string("rz waiting\r\n* no header"), TIMEDOUT}),
    [](const auto& i) { return std::string(i.param.name); });

// A line that sends nothing but noise still ends the read.
TEST(ZHeaders, EndlessNoiseEndsTheRead) {
  Line l;
  // The noise is longer than the search limit, so the read ends by count and not by silence, which
  // would give TIMEDOUT. Every '*' is replaced so that chance cannot form a header start.
  std::string noise = xt::random_bytes(kHeaderSearchMax + 4096, 9);
  for (char& c : noise)
    if (c == '*') c = '+';
  // Sending needs its own thread, since this much data can fill the line before getzhdr starts to
  // read. The join must come before l goes away, because the thread uses l.far.
  std::thread t([&] { l.far->send(noise); });
  ZHeader h;
  EXPECT_EQ(getzhdr(*l.port, h), GARBLED);
  t.join();
}

// ---- data subpackets ------------------------------------------------------------------

struct DataCase {
  std::size_t len;
  int frameend;
  bool crc32;
};

class DataRoundTrip : public ::testing::TestWithParam<DataCase> {};

TEST_P(DataRoundTrip, EveryByteValueComesBack) {
  const DataCase& c = GetParam();
  Line l;
  std::string data = xt::random_bytes(c.len, static_cast<unsigned>(c.len));
  // The first 256 bytes become 0 to 255, so any case at least that long carries every value
  // through the escaping.
  for (std::size_t i = 0; i < data.size() && i < 256; ++i) data[i] = static_cast<char>(i);
  szdata(*l.port, static_cast<int>(data.size()), data.data(), c.frameend, c.crc32);
  std::string wire = l.sent();
  if (c.frameend == ZCRCW) {
    EXPECT_EQ(wire.back(), XON);
  }
  l.far->send(wire);
  char buf[1024];
  int len = -1;
  EXPECT_EQ(getzdata(*l.port, len, buf, c.crc32), c.frameend);
  // A negative len is taken as 0; cast directly, -1 would become a huge length.
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(len < 0 ? 0 : len)), data);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DataRoundTrip,
                         ::testing::Values(DataCase{0, ZCRCE, false}, DataCase{1024, ZCRCG, false},
                                           DataCase{300, ZCRCQ, true}, DataCase{1024, ZCRCW, true}),
                         [](const auto& i) {
                           return "len" + std::to_string(i.param.len) + "_" +
                                  std::string(1, static_cast<char>(i.param.frameend)) +
                                  (i.param.crc32 ? "_crc32" : "_crc16");
                         });

// A subpacket as a sender of our own puts it on the line (no escaping
// needed for these bytes): data, ZDLE, the frame end, the 16-bit CRC.
std::string packet(const std::string& data, char fe) {
  unsigned crc = 0;
  for (unsigned char b : data) crc = UpdateCRC(crc, b);
  crc = UpdateCRC(crc, static_cast<unsigned char>(fe));
  // The two zero bytes push the message through the 16-bit register. A receiver running the same
  // CRC over data, frame end and CRC bytes then arrives at 0.
  crc = UpdateCRC(UpdateCRC(crc, 0), 0);
  std::string s = data;
  s += ZDLE;
  s += fe;
  for (char b : {static_cast<char>(crc >> 8), static_cast<char>(crc & 0xFF)}) {
    // CRC bytes can take any value, so they may need escaping even when the data do not. The 0x60
    // test keeps only 00-1f and 80-9f; a CRC byte of 0x91 goes out as 18 d1.
    if ((b & 0x60) == 0 && ((b & 0x7F) == 0x10 || (b & 0x7F) == 0x11 || (b & 0x7F) == 0x13 || b == ZDLE)) {
      s += ZDLE;
      s += static_cast<char>(b ^ 0x40);
    } else {
      s += b;
    }
  }
  return s;
}

TEST(ZData, LongestSubpacketIsTakenOneMoreIsNot) {
  Line l;
  std::string full(1024, 'a'), over(1025, 'a');
  char buf[1024];
  int len = 0;
  l.far->send(packet(full, ZCRCE));
  EXPECT_EQ(getzdata(*l.port, len, buf, 0), ZCRCE);
  EXPECT_EQ(len, 1024);
  l.far->send(packet(over, ZCRCE));
  EXPECT_EQ(getzdata(*l.port, len, buf, 0), 0);
}

TEST(ZData, OneDamagedByteIsRefused) {
  Line l;
  std::string p = packet("hello, world", ZCRCW);
  // This turns the 'o' of "hello" into 'n', still an ordinary character, so only the CRC can
  // reveal the damage.
  p[4] ^= 0x01;
  l.far->send(p);
  char buf[1024];
  int len = 0;
  EXPECT_EQ(getzdata(*l.port, len, buf, 0), 0);
}

TEST(ZData, RuboutsAndFlowControlAreDecoded) {
  Line l;
  // ZDLE l is 0x7F, ZDLE m is 0xFF; a stray XON is dropped.
  std::string want = std::string("a\x7f") + "b\xff";
  std::string p = packet(want, ZCRCE);
  // The CRC in p covers the decoded bytes. Only its tail (ZDLE, frame end, CRC) is kept, behind
  // data encoded by hand, so the check passes only if the XON is left out of the CRC too.
  std::string wire = std::string("a\x18l\x11") + "b\x18m" + p.substr(want.size());
  l.far->send(wire);
  char buf[1024];
  int len = 0;
  ASSERT_EQ(getzdata(*l.port, len, buf, 0), ZCRCE);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(len)), want);
}

TEST(ZData, UnescapedControlBytesAreDroppedWhenAllAreEscaped) {
  Line l;
  Options.EscAll = 1;
  szdata(*l.port, 3, "xyz", ZCRCE, 0);
  std::string p = l.sent();
  ASSERT_EQ(p.substr(0, 3), "xyz");
  // The tail comes from szdata with EscAll set, so its CRC covers just "xyz"; the raw 01 and 02
  // must reach neither the data nor the CRC.
  l.far->send(std::string("x\x01y\x02z") + p.substr(3));
  char buf[1024];
  int len = 0;
  ASSERT_EQ(getzdata(*l.port, len, buf, 0), ZCRCE);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(len)), "xyz");
}

TEST(ZData, SilenceIsAFailure) {
  Line l;
  l.far->send("abc");
  char buf[1024];
  // Starting from 7 shows that getzdata itself sets len to 0 on failure, although three bytes had
  // arrived.
  int len = 7;
  EXPECT_EQ(getzdata(*l.port, len, buf, 0), 0);
  EXPECT_EQ(len, 0);
}

// ---- the file CRC ---------------------------------------------------------------------

TEST(ZFileCrc, IsTheIeeeCrcOfTheFile) {
  TempDir t;
  xt::write_file(t / "check", "123456789");
  // 0xCBF43926 is the standard CRC-32 check value for "123456789". With 0 as second argument the
  // result is 0, the CRC-32 of no bytes, while a missing file gives 0xFFFFFFFF.
  EXPECT_EQ(calccrc((t / "check").c_str()), 0xCBF43926u);
  EXPECT_EQ(calccrc((t / "check").c_str(), 0), 0u);
  EXPECT_EQ(calccrc((t / "missing").c_str()), 0xFFFFFFFFu);
}

}  // namespace
