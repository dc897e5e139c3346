// Kermit cases the peer programs do not produce on their own: the data
// encoding, single packets as the reader meets them, and our sender and
// receiver against a peer of the test's own on a pseudo-terminal.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/xfer/xy_peer.h"
#include "xfer/kermit.h"
#include "xfer/kpacket.h"

namespace {

using namespace kermit;
using xt::Far;
using xt::Rig;
using xt::TempDir;

// Packets gkermit put on the line (its Send-Init and the answer to ours),
// check characters and all.
const std::string kGkSendInit = std::string("\x01") + "9 S~' @-#Y3~*!J*0+++J\"U1AP\r";
const std::string kGkInitAck = std::string("\x01") + "9 Y~' @-#Y3~*!J*0+++J\"U1AV\r";

// A packet as the test's peer sends it, with the one-character check or
// (chk 3) the CRC.
std::string pack(char type, int seq, const std::string& data, int chk = 1) {
  std::string p;
  p += static_cast<char>(data.size() + 2 + chk + 32);
  p += static_cast<char>(seq % 64 + 32);
  p += type;
  p += data;
  if (chk == 3) {
    unsigned c = 0;
    for (char x : p) c = CalcCrc(c, x, 3, 8);
    p += CheckChars(c, 3);
  } else {
    unsigned s = 0;
    for (unsigned char c : p) s += c;
    p += static_cast<char>(((s + ((s & 0xC0) >> 6)) & 0x3F) + 32);
  }
  return "\x01" + p + "\r";
}

// One packet as the test's peer reads it: type, sequence number and data
// (the check is not looked at); type 0 when nothing came.
struct Got {
  char type = 0;
  int seq = -1;
  std::string data;
};
Got get_packet(Far& f, int ms) {
  Got g;
  int c;
  do {
    c = f.get(ms);
    if (c < 0) return g;
  } while (c != 1);
  int len = f.get(ms) - 32;
  if (len < 3) return g;
  std::string rest = f.read_n(static_cast<std::size_t>(len), ms);
  if (rest.size() < static_cast<std::size_t>(len)) return g;
  g.seq = rest[0] - 32;
  g.type = rest[1];
  g.data = rest.substr(2, static_cast<std::size_t>(len - 3));
  return g;
}

Parms prefixes(bool q8, bool rle) {
  Parms p = KermitParms;
  p.Out8bit = q8 ? '&' : 'N';
  p.RLEUsed = rle ? '~' : 'N';
  return p;
}

using xt::settings;

// ---- the data encoding ------------------------------------------------------------

struct EncodeCase {
  const char* name;
  std::string in;
  bool q8, rle;
  std::string out;
};

TEST(KermitEncoding, FieldsAndBack) {
  const EncodeCase cases[] = {
      {"control", "\x0E", false, false, "#N"},
      {"high control, 8th-bit prefix", "\x8D", true, false, "&#M"},
      {"high control, raw", "\x8D", false, false, "#\xCD"},
      {"delete", "\x7F", false, false, "#?"},
      {"0xFF, 8th-bit prefix", "\xFF", true, true, "&#?"},
      {"six spaces", "      ", false, true, "~& "},
      {"three spaces", "   ", false, true, "   "},
      {"four nulls", std::string(4, '\0'), false, true, "~$#@"},
      {"200 equal bytes", std::string(200, 'A'), false, true, "~~A~~A~,A"},
      {"the prefixes themselves", "#&~", true, true, "###&#~"},
      {"prefix characters not in use", "&~", false, false, "&~"},
      {"a prefix with bit 7, raw", "\xA3\xFE", false, true, "#\xA3#\xFE"},
  };
  for (const EncodeCase& c : cases) {
    Parms p = prefixes(c.q8, c.rle);
    std::string out;
    const auto* in = reinterpret_cast<const unsigned char*>(c.in.data());
    std::size_t took = Encode(in, c.in.size(), 0, out, 91, p);
    EXPECT_EQ(took, c.in.size()) << c.name;
    EXPECT_EQ(out, c.out) << c.name;
    EXPECT_EQ(out.find('\0'), std::string::npos) << c.name;
    EXPECT_EQ(Decode(out.data(), static_cast<int>(out.size()), p), c.in) << c.name;
  }
}

TEST(KermitEncoding, DecodesWhatPeersSend) {
  struct Case {
    const char* name;
    std::string field;
    bool q8, rle;
    std::string bytes;
  };
  const Case cases[] = {
      // Both prefixes off: the control prefix alone still works.
      {"control pair", "#N", false, false, "\x0E"},
      // A prefixed character with bit 7 that is no control stands for itself.
      {"prefixed 0xA3", "#\xA3", false, false, "\xA3"},
      // C-Kermit leaves some control characters unprefixed.
      {"raw controls", "\x02\x1B", false, true, "\x02\x1B"},
      {"repeated prefixed high byte", "~(&#@", true, true, std::string(8, '\x80')},
      // A field cut after a prefix gives what came before it, no more.
      {"cut after control prefix", "ab#", false, false, "ab"},
      {"cut after repeat prefix", "ab~", false, true, "ab"},
      {"cut after count", "ab~(", false, true, "ab"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Decode(c.field.data(), static_cast<int>(c.field.size()), prefixes(c.q8, c.rle)),
              c.bytes)
        << c.name;
}

// Every field fits the room it was given, so no packet is longer than the
// other side allows; the fields together give the file back.
TEST(KermitEncoding, FieldsFitTheirRoomAndCoverTheFile) {
  std::string data = xt::random_bytes(5000, 7) + std::string(300, '\0') + std::string(97, '~');
  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  for (std::size_t room : {5u, 6u, 89u, 91u, 92u}) {
    for (bool q8 : {false, true}) {
      Parms p = prefixes(q8, true);
      std::string back, out;
      std::size_t pos = 0;
      while (pos < data.size()) {
        std::size_t n = Encode(in, data.size(), pos, out, room, p);
        ASSERT_GT(n, 0u) << room;
        EXPECT_LE(out.size(), room);
        back += Decode(out.data(), static_cast<int>(out.size()), p);
        pos += n;
      }
      EXPECT_TRUE(back == data) << room << " " << q8;
    }
  }
}

// ---- packets on the line ----------------------------------------------------------

TEST(KermitPacket, CheckTypes) {
  const std::string nine = "123456789";
  unsigned crc = 0, sum = 0;
  for (char c : nine) {
    crc = CalcCrc(crc, c, 3, 8);
    sum = CalcCrc(sum, c, 1, 8);
  }
  EXPECT_EQ(crc, 0x2189u);  // CRC-16/KERMIT of the nine digits
  EXPECT_EQ(sum, 477u);
  EXPECT_EQ(CheckChars(0x2189, 3), std::string("\x22\x26\x29"));
  EXPECT_EQ(CheckChars(477, 2), std::string("\x27\x3D"));
  // On a 7-bit line bit 7 does not count.
  EXPECT_EQ(CalcCrc(0, '\xB1', 1, 7), CalcCrc(0, '1', 1, 7));
}

TEST(KermitPacket, TestPeerBuildsPacketsAsGkermitDoes) {
  EXPECT_EQ(pack('S', 0, "~' @-#Y3~*!J*0+++J\"U1A"), kGkSendInit);
}

// Our Send-Init: LEN counts SEQ, TYPE, the nine fields and the check, and
// the check is followed by the end of line, with no zero byte anywhere;
// gkermit's answer is taken with its values.
TEST(KermitPacket, SendInitAndGkermitsAnswer) {
  for (int DataB : {8, 7}) {
    Rig rig;
    Got s;
    std::string raw;
    rig.run([&](Far& f) {
      raw = f.read_n(15, 5000);
      f.send(kGkInitAck);
    });
    Parms prms = KermitParms;
    int seq = 0;
    int r = SendKInit(*rig.port, seq, prms, DataB);
    rig.peer.join();
    EXPECT_EQ(r, 1);
    EXPECT_EQ(seq, 1);
    ASSERT_EQ(raw.size(), 15u);
    EXPECT_EQ(raw.substr(0, 13), std::string("\x01, S~% `-#") + (DataB == 7 ? "&" : "Y") + "3~");
    EXPECT_EQ(raw[14], '\r');
    EXPECT_EQ(raw.find('\0'), std::string::npos);
    EXPECT_EQ(prms.OutBufSize, 94);
    EXPECT_EQ(prms.ChkType, 3);
    EXPECT_EQ(prms.RLEUsed, '~');
    EXPECT_EQ(prms.Out8bit, DataB == 7 ? '&' : 'N');
    EXPECT_EQ(prms.Outeol, '\r');
  }
}

TEST(KermitPacket, ReaderResults) {
  struct Case {
    const char* name;
    std::string bytes;
    int expect;  // the sequence number asked for
    char result;
  };
  std::string damaged = kGkSendInit;
  damaged[6] = '.';
  const Case cases[] = {
      {"gkermit's Send-Init", kGkSendInit, 0, 'S'},
      {"wrong sequence number, right check", kGkSendInit, 1, 'Q'},
      {"damaged", damaged, 0, 'Q'},
      // A type outside the set is refused before its data: no time-out.
      {"unknown type", std::string("\x01~ X"), 0, 'Q'},
      {"length beyond 94", std::string("\x01\x7F S"), 0, 'Q'},
      {"extended length", std::string("\x01  S"), 0, 'Q'},
      {"a mark starts the packet again", std::string("\x01" "9 S~' ") + kGkSendInit, 0, 'S'},
      {"a carriage return ends it", std::string("\x01" "9 S~' \r"), 0, 'Q'},
      {"noise before the mark", "xyz\r\n" + kGkSendInit, 0, 'S'},
      {"the line says nothing", "", 0, 'T'},
  };
  Rig rig;
  for (const Case& c : cases) {
    rig.port->flush();
    rig.far->send(c.bytes);
    Parms prms = KermitParms;
    char data[FieldSize];
    EXPECT_EQ(GetKPack(*rig.port, data, c.expect, prms, 8), c.result) << c.name;
  }
}

// ---- the receiver against a sender of the test's own ------------------------------

TEST(KermitReceiver, AnswersWhatItGetsAndKeepsToItsDirectory) {
  TempDir t;
  xt::fs::create_directories(t / "down");
  Rig rig;
  std::vector<Got> answers;
  rig.run([&](Far& f) {
    auto say = [&](const std::string& p) {
      f.send(p);
      answers.push_back(get_packet(f, 7000));
    };
    say(pack('S', 0, "~' @-#&3~"));
    say(pack('S', 0, "~' @-#&3~"));           // our answer lost: answered again
    std::string badf = pack('F', 1, "../x.txt", 3);
    badf[badf.size() - 2] ^= 1;
    say(badf);                                // damaged: N 1
    say(pack('D', 5, "zz", 3));               // out of sequence: N 1
    say(pack('F', 1, "../x.txt", 3));         // Y 1
    say(pack('F', 1, "../x.txt", 3));         // repeated: Y 1 again
    say(pack('D', 2, "hello ~$#@ #N &#M", 3));  // Y 2
    say(pack('Z', 3, "", 3));                 // Y 3
    say(pack('B', 4, "", 3));                 // Y 4
  });
  DEFAULTS d = settings("", t / "down/");
  int r = RecvKermit(*rig.port, d);
  rig.peer.join();
  EXPECT_EQ(r, 1);
  const std::vector<std::pair<char, int>> want = {{'Y', 0}, {'Y', 0}, {'N', 1}, {'N', 1},
                                                  {'Y', 1}, {'Y', 1}, {'Y', 2}, {'Y', 3},
                                                  {'Y', 4}};
  ASSERT_EQ(answers.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(answers[i].type, want[i].first) << i;
    EXPECT_EQ(answers[i].seq, want[i].second) << i;
  }
  // The answer to the Send-Init: our values with the check type asked for,
  // the same both times.
  EXPECT_EQ(answers[0].data, "~% `-#Y3~");
  EXPECT_EQ(answers[1].data, answers[0].data);
  EXPECT_EQ(xt::read_file(t / "down/x.txt"), std::string("hello \0\0\0\0 \x0E \x8D", 14));
  EXPECT_FALSE(xt::exists(t / "x.txt"));
  EXPECT_TRUE(xt::in_trail("Error Rcvng"));
  EXPECT_TRUE(xt::in_trail("Batch Done!"));
}

// A sender that gives up with an error packet ends the transfer at once,
// and the part of the file that came is not kept.
TEST(KermitReceiver, ErrorPacketEndsTheFileAndLeavesNothing) {
  TempDir t;
  xt::fs::create_directories(t / "down");
  Rig rig;
  rig.run([&](Far& f) {
    f.send(pack('S', 0, "~' @-#Y1~"));
    get_packet(f, 7000);
    f.send(pack('F', 1, "part.bin"));
    get_packet(f, 7000);
    f.send(pack('D', 2, "some data"));
    get_packet(f, 7000);
    f.send(pack('E', 3, "Disk full"));
  });
  DEFAULTS d = settings("", t / "down/");
  RecvKermit(*rig.port, d);
  rig.peer.join();
  EXPECT_TRUE(xt::in_trail("Cancelled"));
  EXPECT_FALSE(xt::in_trail("Timeout"));
  EXPECT_TRUE(xt::fs::is_empty(t / "down"));
}

// ---- the sender against receivers of the test's own -------------------------------

// A receiver that takes everything: the Send-Init answered with `init`, data
// packets answered with a NAK for the next one (which means the same as an
// acknowledgement), every other packet acknowledged.
// `seen` is called with each packet before it is answered.
std::vector<Got> record(Far& f, const std::string& init,
                        std::function<void(const Got&)> seen = nullptr) {
  std::vector<Got> got;
  for (;;) {
    Got g = get_packet(f, 7000);
    if (!g.type) return got;
    got.push_back(g);
    if (seen) seen(g);
    if (g.type == 'S')
      f.send(pack('Y', g.seq, init));
    else if (g.type == 'D')
      f.send(pack('N', g.seq + 1, ""));
    else
      f.send(pack('Y', g.seq, ""));
    if (g.type == 'B') return got;
  }
}

std::string types_of(const std::vector<Got>& got) {
  std::string t;
  for (const Got& g : got) t += g.type;
  return t;
}

TEST(KermitSender, BatchGoesOutPacketByPacket) {
  TempDir t;
  // An empty file, and one whose bytes fill a data field exactly (91 plain
  // characters with the one-character check): both get an empty last D.
  xt::write_file(t / "a.txt", "");
  std::string plain;
  for (int i = 0; i < 91; ++i) plain += static_cast<char>('a' + i % 26);
  xt::write_file(t / "b.txt", plain);
  Rig rig;
  std::vector<Got> got;
  rig.run([&](Far& f) { got = record(f, "~' @-#Y1~"); });
  DEFAULTS d = settings(t.path, "");
  int r = SendKermit(*rig.port, d, "*.txt");
  rig.peer.join();
  EXPECT_EQ(r, 1);
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].seq, static_cast<int>(i)) << i;
  EXPECT_EQ(types_of(got), "SFDZFDDZB");
  ASSERT_EQ(got.size(), 9u);
  EXPECT_EQ(got[1].data, "a.txt");
  EXPECT_EQ(got[2].data, "");
  EXPECT_EQ(got[5].data, plain);
  EXPECT_EQ(got[6].data, "");
  EXPECT_TRUE(xt::in_trail("Batch Done!"));
}

// A receiver that never answers: ten Send-Inits, one port time-out apart,
// then "Err Waiting".
TEST(KermitSender, SilentReceiverEndsAfterTenSendInits) {
  TempDir t;
  xt::write_file(t / "a.txt", "abc");
  Rig rig;
  int inits = 0;
  rig.run([&](Far& f) {
    for (;;) {
      Got g = get_packet(f, 8000);
      if (!g.type) return;
      inits += g.type == 'S';
    }
  });
  DEFAULTS d = settings(t.path, "");
  int r = SendKermit(*rig.port, d, "a.txt");
  rig.port->close();
  rig.peer.join();
  EXPECT_EQ(r, 0);
  EXPECT_EQ(inits, 10);
  EXPECT_TRUE(xt::in_trail("Err Waiting"));
}

// A receiver that stops answering in the middle of a file: "Timeout" at
// each of ten tries of that packet, then "Bad Xfr".
TEST(KermitSender, ReceiverVanishingMidFileEndsTheTransfer) {
  TempDir t;
  xt::write_file(t / "a.bin", xt::random_bytes(2000, 3));
  Rig rig;
  int data = 0;
  rig.run([&](Far& f) {
    for (;;) {
      Got g = get_packet(f, 8000);
      if (!g.type) return;
      if (g.type == 'S') f.send(pack('Y', g.seq, "~' @-#Y1~"));
      if (g.type == 'F') f.send(pack('Y', g.seq, ""));
      if (g.type == 'D' && ++data == 1) f.send(pack('Y', g.seq, ""));
      if (g.type == 'B') f.send(pack('Y', g.seq, ""));
    }
  });
  DEFAULTS d = settings(t.path, "");
  SendKermit(*rig.port, d, "a.bin");
  rig.port->close();
  rig.peer.join();
  EXPECT_EQ(data, 11);  // the first, then ten tries of the second
  EXPECT_TRUE(xt::in_trail("Timeout"));
  EXPECT_TRUE(xt::in_trail("Bad Xfr"));
  EXPECT_FALSE(xt::in_trail("Batch Done!"));
}

}  // namespace

namespace {

// Esc while the file goes out: "Aborted", and the batch is still ended
// with "B".
TEST(KermitSender, EscAbortsTheFileAndEndsTheBatch) {
  TempDir t;
  xt::write_file(t / "a.bin", xt::random_bytes(5000, 4));
  Rig rig;
  std::vector<Got> got;
  rig.run([&](Far& f) {
    got = record(f, "~' @-#Y1~", [](const Got& g) {
      if (g.type == 'F') host::push_key(27);
    });
  });
  DEFAULTS d = settings(t.path, "");
  SendKermit(*rig.port, d, "a.bin");
  rig.peer.join();
  EXPECT_EQ(types_of(got), "SFB");
  EXPECT_TRUE(xt::in_trail("Aborted"));
}

// On a 7-bit line a receiver that will not prefix the eighth bit cannot get
// bytes above 127 whole: the file is refused rather than sent damaged.
TEST(KermitSender, SevenBitLineWithoutPrefixRefusesHighBytes) {
  TempDir t;
  xt::write_file(t / "a.bin", std::string("abc\x80xyz", 7));
  Rig rig;
  std::vector<Got> got;
  rig.run([&](Far& f) { got = record(f, "~' @-#N1~"); });
  DEFAULTS d = settings(t.path, "");
  d.DataB = 7;
  SendKermit(*rig.port, d, "a.bin");
  rig.peer.join();
  EXPECT_EQ(types_of(got), "SFEB");
  EXPECT_TRUE(xt::in_trail("File Error"));
}

// Esc on the receiving side tells the sender with an error packet.
TEST(KermitReceiver, EscTellsTheSender) {
  TempDir t;
  xt::fs::create_directories(t / "down");
  Rig rig;
  Got last;
  rig.run([&](Far& f) {
    f.send(pack('S', 0, "~' @-#Y1~"));
    get_packet(f, 7000);
    f.send(pack('F', 1, "a.bin"));
    get_packet(f, 7000);
    host::push_key(27);
    // The D packet is damaged: the receiver answers it with N and then
    // finds the key.
    std::string d = pack('D', 2, "abc");
    d[d.size() - 2] ^= 1;
    f.send(d);
    get_packet(f, 7000);
    last = get_packet(f, 7000);
  });
  DEFAULTS d = settings("", t / "down/");
  RecvKermit(*rig.port, d);
  rig.peer.join();
  EXPECT_EQ(last.type, 'E');
  EXPECT_TRUE(xt::in_trail("Aborted!"));
  EXPECT_TRUE(xt::fs::is_empty(t / "down"));
}

}  // namespace
