// Line input is untrusted: megabytes of random bytes through each emulation
// must leave the plane consistent, and a stream written as one run must give
// exactly the surface and cells of the same stream written byte by byte.
#include <cstring>
#include <random>

#include "termfixture.h"

using termtest::Plane;

namespace {

// Random bytes weighted towards what makes sequences: escapes, brackets,
// digits, semicolons, letters, control characters and high bytes.
std::string noisy_stream(std::size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  static const char kPieces[] = "\x1b\x1b\x1b[[[;;?0123456789ABCDHJKLMPSTXfmsurh@()#]\a\\\r\n\b\t\x7f\x0e\x0f\xe2\x94";
  std::string s;
  s.reserve(n);
  while (s.size() < n) {
    uint32_t r = rng();
    switch (r % 8) {
      case 0: s.push_back(static_cast<char>(r >> 8)); break;  // any byte
      case 1:
      case 2:
      case 3: s.push_back(kPieces[(r >> 8) % (sizeof kPieces - 1)]); break;
      case 4: s.push_back(static_cast<char>('a' + (r >> 8) % 26)); break;
      case 5: s.append(std::to_string((r >> 8) % 200)); break;
      default: s.push_back(static_cast<char>(' ' + (r >> 8) % 95)); break;
    }
  }
  return s;
}

void expect_consistent(textplane& tp) {
  EXPECT_GE(tp.csrcol(), 0);
  EXPECT_LT(tp.csrcol(), tp.getcols());
  EXPECT_GE(tp.csrrow(), 0);
  EXPECT_LT(tp.csrrow(), tp.getrows());
  const unsigned S = static_cast<unsigned>(tp.getcols() * tp.getrows());
  ASSERT_LE(tp.getscrnptr() + S, tp.getbufsize());
  // The view moves by whole rows (it moved by half screens before).
  EXPECT_EQ(tp.getscrnptr() % static_cast<unsigned>(tp.getcols()), 0u);
  const char* t = tp.gettxt();
  const attr* a = tp.getatr();
  for (unsigned i = tp.getscrnptr() + S; i < tp.getbufsize(); ++i) {
    ASSERT_EQ(t[i], 0) << i;
    ASSERT_EQ(a[i].Fgd | a[i].Bkg, 0) << i;
  }
}

class RandomBytes : public Plane, public ::testing::WithParamInterface<int> {};

TEST_P(RandomBytes, LeaveThePlaneConsistent) {
  const int emu = GetParam();
  ASSERT_EQ(tp->setbuffsize(3 * 4400), 1);
  tp->settermem(emu);
  const std::string s = noisy_stream(2u << 20, 1234u + static_cast<uint32_t>(emu));
  for (std::size_t k = 0; k < s.size(); k += 4096)
    tp->write(s.data() + k, std::min<std::size_t>(4096, s.size() - k));
  expect_consistent(*tp);
}

INSTANTIATE_TEST_SUITE_P(Emulations, RandomBytes, ::testing::Values(1, 2, 3));

TEST(PlaneRobust, RandomBytesInTheViewersPlane) {
  cleardevice();
  textplane p(35, 41, 572, 274, 15, 0);
  p.show();
  p.setcsr(1);
  for (int emu : {1, 2}) {
    p.settermem(emu);
    const std::string s = noisy_stream(1u << 20, 99u + static_cast<uint32_t>(emu));
    p.write(s.data(), s.size());
    expect_consistent(p);
  }
  // Nothing was drawn outside the window but the one pixel column at its left
  // that every full redraw fills (its cells' fills start one pixel left).
  const uint8_t* px = gfx::pixels();
  for (int y = 0; y < gfx::kHeight; ++y)
    for (int x = 0; x < gfx::kWidth; ++x) {
      bool inside = x >= 34 && x < 35 + 572 && y >= 41 && y < 41 + 274;
      if (!inside) {
        ASSERT_EQ(px[y * gfx::kWidth + x], 0) << x << "," << y;
      }
    }
}

struct Snapshot {
  std::vector<uint8_t> pixels;
  std::string cells;
  int col, row;
  unsigned curscrn;
};

Snapshot run(const std::string& s, int emu, bool whole, uint32_t seed) {
  cleardevice();
  textplane p(0, 17, 640, 445, 15, 0);
  p.show();
  p.setcsr(1);
  p.settermem(emu);
  p.setbuffsize(2 * 4400);
  if (whole) {
    std::mt19937 rng(seed);
    for (std::size_t k = 0; k < s.size();) {
      std::size_t n = std::min<std::size_t>(1 + rng() % 3000, s.size() - k);
      p.write(s.data() + k, n);
      k += n;
    }
  } else {
    // One byte at a time straight into the interpreters: the plain path,
    // with the cursor block drawn after every byte.
    for (char c : s) {
      if (emu == 1)
        p.ANSI_Decode(c);
      else if (emu == 2)
        p.VT100_Decode(c);
      else
        p.Print_Char(c);
    }
  }
  Snapshot snap{termtest::surface(), std::string(p.gettxt(), p.getbufsize()), p.csrcol(), p.csrrow(),
                p.getscrnptr()};
  snap.cells.append(reinterpret_cast<const char*>(p.getatr()), p.getbufsize());
  return snap;
}

TEST(PlaneRobust, RunsDrawExactlyWhatTheInterpretersDrawByteByByte) {
  for (int emu : {1, 2, 3}) {
    SCOPED_TRACE(emu);
    // Coloured text over old text, so the cursor passes cells with glyphs
    // that reach the neighbouring column (line-drawing characters).
    std::string s = "\x1b[44m";
    std::mt19937 rng(7u + static_cast<uint32_t>(emu));
    for (int k = 0; k < 3000; ++k) s.push_back(static_cast<char>(0xb0 + rng() % 48));
    s += noisy_stream(150000, 4321u + static_cast<uint32_t>(emu));
    Snapshot a = run(s, emu, false, 0);
    Snapshot b = run(s, emu, true, 17u);
    EXPECT_EQ(a.col, b.col);
    EXPECT_EQ(a.row, b.row);
    EXPECT_EQ(a.curscrn, b.curscrn);
    EXPECT_TRUE(a.cells == b.cells);
    std::size_t diff = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) diff += a.pixels[i] != b.pixels[i];
    EXPECT_EQ(diff, 0u);
  }
}

}  // namespace

namespace {

// What a full-screen program and a board send: coloured lines that scroll
// the screen and a region, lines inserted and deleted, reverse index,
// rows of line-drawing glyphs (which reach into the cell before) on
// backgrounds, characters inserted and deleted, erases.
std::string screen_stream(std::size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  auto below = [&](unsigned k) { return static_cast<int>(rng() % k); };
  auto csi = [](int a, const char* f) { return "\x1b[" + std::to_string(a) + f; };
  std::string s;
  while (s.size() < n) {
    switch (below(9)) {
      case 0:
        s += "\x1b[" + std::to_string(1 + below(5)) + ";" + std::to_string(40 + below(16)) + "r";
        break;
      case 1: s += "\x1b[r"; break;
      case 2: s += "\x1b[" + std::to_string(1 + below(55)) + ";1H" + csi(1 + below(3), below(2) ? "L" : "M"); break;
      case 3: s += "\x1b[1;1H\x1bM"; break;
      case 4:
        s += csi(40 + below(8), "m");
        for (int k = 0, m = 5 + below(70); k < m; ++k) s.push_back(static_cast<char>(0xb0 + below(48)));
        s += "\r\n";
        break;
      case 5:
        s += "\x1b[" + std::to_string(1 + below(55)) + ";" + std::to_string(1 + below(80)) + "H";
        s += csi(1 + below(6), below(2) ? "@" : "P");
        break;
      case 6: s += csi(below(3), below(2) ? "K" : "J"); break;
      default:
        for (int k = 0, m = 2 + below(8); k < m; ++k) {
          s += "\x1b[" + std::to_string(below(2)) + ";" + std::to_string(30 + below(8)) + "m";
          for (int w = 0, l = 1 + below(9); w < l; ++w) s.push_back(static_cast<char>('a' + below(26)));
          s += ' ';
        }
        s += "\r\n";
        break;
    }
  }
  return s + "\x1b[?25l";  // no cursor block at the end
}

struct Chunking {
  const char* name;
  std::size_t most;  // a run is 1 to `most` bytes
};

}  // namespace

// However the bytes come and whatever the painter moved or skipped on the
// way, the surface at the end is exactly every cell drawn afresh.
TEST(PlaneRobust, SurfaceIsTheCellsDrawnAfresh) {
  const Chunking chunkings[] = {{"bytes", 1}, {"short runs", 40}, {"reads", 4096}, {"one run", 0}};
  for (int emu : {1, 2}) {
    const std::string s = screen_stream(60000, 55u + static_cast<uint32_t>(emu));
    for (const Chunking& ch : chunkings) {
      SCOPED_TRACE(std::string(ch.name) + " emulation " + std::to_string(emu));
      cleardevice();
      textplane p(termtest::kX, termtest::kY, termtest::kW, termtest::kH, 15, 0);
      p.show();
      p.setcsr(1);
      p.settermem(emu);
      std::mt19937 rng(3u);
      for (std::size_t k = 0; k < s.size();) {
        const std::size_t m = ch.most == 0 ? s.size() : 1 + rng() % ch.most;
        const std::size_t len = std::min(m, s.size() - k);
        p.write(s.data() + k, len);
        k += len;
      }
      const auto got = termtest::surface();
      cleardevice();
      for (int r = 0; r < p.getrows(); ++r)
        for (int c = 0; c < p.getcols(); ++c) {
          const attr a = p.cellattr(c, r);
          termtest::reference_cell(termtest::kX, termtest::kY, c, r,
                                   static_cast<unsigned char>(p.cellchar(c, r)), a.Fgd, a.Bkg);
        }
      const auto want = termtest::surface();
      std::size_t diff = 0;
      for (std::size_t i = 0; i < got.size(); ++i) diff += got[i] != want[i];
      EXPECT_EQ(diff, 0u);
    }
  }
}
