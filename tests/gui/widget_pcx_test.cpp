// PCX pictures: the decoder, the plane order, the colour table, and files
// that are cut short, lie about their sizes or would not fit in memory.
#include <chrono>

#include "gui/bitmap.h"
#include "gui/graphic.h"
#include "tests/gui/widget_util.h"

namespace {
// Builds a 128-byte header for w by h pixels with bpl bytes a line in each plane; the other fields
// come from make_pcx. The size fields hold the last column and row, low byte first: w = 300 stores
// 299 as 0x2B, 0x01.
std::vector<uint8_t> header(int w, int h, int bpl) {
  auto f = wt::make_pcx(1, 1, [](int, int) { return 0; });
  f.resize(128);
  f[8] = uint8_t(w - 1);
  f[9] = uint8_t((w - 1) >> 8);
  f[10] = uint8_t(h - 1);
  f[11] = uint8_t((h - 1) >> 8);
  f[66] = uint8_t(bpl);
  f[67] = uint8_t(bpl >> 8);
  return f;
}

void expect_empty(bitmap& b) {
  EXPECT_EQ(b.getW(), 0);
  EXPECT_EQ(b.getH(), 0);
  EXPECT_EQ(b.block(), nullptr);
  EXPECT_EQ(b.blocksize(), 0u);
}

// Sixteen neighbouring columns hold all sixteen indexes, and each row starts three further on, so
// swapped planes or shifted rows show up.
int stripes(int x, int y) { return (x + 3 * y) & 15; }
}  // namespace

TEST(Pcx, SizeOfBlockAndWidget) {
  wt::TempDir dir;
  wt::write_file(dir.file("a.pcx"), wt::make_pcx(32, 10, stripes));
  bitmap b(0, 0, 1, dir.file("a.pcx").c_str(), 0);
  EXPECT_EQ(b.getW(), 32);
  EXPECT_EQ(b.getH(), 10);
  // Four header bytes, then four planes of 32 / 8 = 4 bytes for each of 10 rows, 164 in all. The
  // header holds width and height less one.
  EXPECT_EQ(b.blocksize(), 4u * 10 * 4 + 4);
  EXPECT_EQ(b.block()[0], 31);
  EXPECT_EQ(b.block()[2], 9);
}

TEST(Pcx, ColourTableAndPlaneOrder) {
  // Every index once per row, at places that are not byte aligned.
  wt::TempDir dir;
  wt::write_file(dir.file("c.pcx"), wt::make_pcx(37, 5, stripes));
  bitmap b(0, 0, 1, dir.file("c.pcx").c_str(), 0);
  ASSERT_EQ(b.getW(), 37);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 37; ++x) EXPECT_EQ(int(b.get_imgpxl(x, y)), Palette_Map[stripes(x, y)]) << x << "," << y;
  // The comparisons above use Palette_Map itself and would pass with a wrong table; these fixed
  // values pin three of its entries.
  EXPECT_EQ(Palette_Map[1], 4);
  EXPECT_EQ(Palette_Map[7], 8);
  EXPECT_EQ(Palette_Map[15], 15);
  // On the screen the block is drawn with those colours.
  wt::clear(BLACK);
  b.moveto(300, 200);
  b.show();
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 37; ++x) ASSERT_EQ(wt::px(300 + x, 200 + y), Palette_Map[stripes(x, y)]);
  // A row of 37 pixels takes 5 bytes, or 40 bits; the three padding bits must not reach the
  // screen.
  EXPECT_EQ(wt::px(337, 200), BLACK);
}

// A byte with both top bits set is a run code with the count in its low six bits: 0xC5 repeats the
// next byte five times. Each of the four planes has five bytes here, lowest colour bit first, so
// 0xFF in the first plane alone gives index 1.
TEST(Pcx, RunsAreCutAtTheLineEnd) {
  struct Case {
    const char* what;
    // In the third case 0xC7 offers seven bytes to a line of five; the two extra are dropped and
    // the next plane starts at its own code. Planes one and four end up set, so the index is 1 + 8
    // = 9. A zero count writes nothing but still uses up its value byte.
    std::vector<uint8_t> data;
    int colour;
  } cases[] = {
      {"a run of five", {0xC5, 0xFF, 0xC5, 0x00, 0xC5, 0x00, 0xC5, 0x00}, Palette_Map[1]},
      {"single bytes", {0xC5, 0xFF, 0xC5, 0xFF, 0xC5, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}, Palette_Map[7]},
      {"a run past the end", {0xC7, 0xFF, 0xC5, 0x00, 0xC5, 0x00, 0xFD, 0xFF}, Palette_Map[9]},
      {"a run of zero length", {0xC0, 0x55, 0xC5, 0xFF, 0xC5, 0x00, 0xC5, 0x00, 0xC5, 0x00}, Palette_Map[1]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto f = header(40, 1, 5);
    f.insert(f.end(), c.data.begin(), c.data.end());
    bitmap b(0, 0, 3, "", 0);
    ASSERT_EQ(b.loadmem(f.data(), f.size(), 1), 1);
    for (int x = 0; x < 40; ++x) EXPECT_EQ(int(b.get_imgpxl(x, 0)), c.colour) << x;
  }
}

TEST(Pcx, WiderLinesDropTheirExtraBytes) {
  wt::TempDir dir;
  wt::write_file(dir.file("w.pcx"), wt::make_pcx(20, 7, stripes, 6));
  bitmap b(0, 0, 1, dir.file("w.pcx").c_str(), 0);
  ASSERT_EQ(b.getW(), 20);
  // A row of 20 pixels needs 3 bytes where the file has 6, and the block keeps 3: 4 + 4 * 3 * 7 =
  // 88.
  EXPECT_EQ(b.blocksize(), 4u + 4 * 3 * 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(int(b.get_imgpxl(x, y)), Palette_Map[stripes(x, y)]);
}

TEST(Pcx, BadFilesGiveNoPicture) {
  const auto good = wt::make_pcx(32, 10, stripes);
  auto with = [&](size_t at, uint8_t v) {
    auto f = good;
    f[at] = v;
    return f;
  };
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + long(n)); };
  auto tall = [&](int h) {
    auto f = good;
    f[10] = uint8_t(h - 1);
    f[11] = uint8_t((h - 1) >> 8);
    return f;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  } cases[] = {
      {"manufacturer", with(0, 11)},
      {"not run-length coded", with(2, 0)},
      {"8 bits a pixel", with(3, 8)},
      {"one plane", with(65, 1)},
      {"three planes", with(65, 3)},
      {"empty file", {}},
      {"half a header", cut(64)},
      {"header only", cut(128)},
      {"data cut short", cut(good.size() - 3)},
      {"taller than its data", tall(20)},
      {"huge", tall(65535)},
      {"huge and wide", [&] {
         // The header claims 4 * 8192 * 65535 bytes, about 2 GB, with 4096 bytes of data behind
         // it.
         auto f = header(65535, 65535, 8192);
         f.resize(f.size() + 4096, 0xC1);
         return f;
       }()},
      {"lines shorter than the width", header(32, 10, 3)},
      {"no bytes a line", header(8, 10, 0)},
      {"xmin beyond xmax", [&] {
         auto f = good;
         f[4] = 40;
         return f;
       }()},
      {"ymin beyond ymax", [&] {
         auto f = good;
         f[6] = 20;
         return f;
       }()},
      {"runs to the end", [&] {
         // Five bytes of 0xFF make two runs and then a run code whose value byte is missing.
         auto f = cut(128);
         f.resize(128 + 5, 0xFF);
         return f;
       }()},
  };
  wt::TempDir dir;
  wt::write_file(dir.file("good.pcx"), good);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = std::chrono::steady_clock::now();
    // From memory, and from a file into a widget that had a picture.
    bitmap b(0, 0, 1, dir.file("good.pcx").c_str(), 0);
    // The widget starts with a good picture, so the empty result below shows that a failed load
    // drops the old one.
    ASSERT_EQ(b.getW(), 32);
    EXPECT_EQ(b.loadmem(c.file.data(), c.file.size(), 1), 0);
    expect_empty(b);
    wt::write_file(dir.file("bad.pcx"), c.file);
    bitmap f(0, 0, 1, dir.file("good.pcx").c_str(), 0);
    f.load(dir.file("bad.pcx").c_str(), 1);
    expect_empty(f);
    f.show();  // draws nothing
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  }
}

TEST(Pcx, FilesThatAreNotThere) {
  wt::TempDir dir;
  // /dev/zero opens but has no end, so a loader that reads until the end would hang on it.
  for (const std::string& name : {dir.file("missing.pcx"), dir.path.string(), std::string("/dev/zero"),
                                  std::string("")}) {
    SCOPED_TRACE(name);
    for (int mode : {0, 1}) {
      bitmap b(0, 0, mode, name.c_str(), 0);
      expect_empty(b);
    }
  }
}

TEST(Pcx, SecondLoadReplacesTheFirst) {
  wt::TempDir dir;
  wt::write_file(dir.file("a.pcx"), wt::make_pcx(32, 10, stripes));
  wt::write_file(dir.file("b.pcx"), wt::make_pcx(9, 3, [](int, int) { return 15; }));
  graphic g(0, 0, 0, 1, dir.file("a.pcx").c_str());
  g.load(dir.file("b.pcx").c_str(), 1);
  EXPECT_EQ(g.getW(), 9);
  EXPECT_EQ(g.getH(), 3);
  EXPECT_EQ(int(g.get_imgpxl(8, 2)), 15);
  // An unknown mode keeps the old picture, unlike a bad file, which leaves the widget empty.
  g.load(dir.file("a.pcx").c_str(), 7);  // no such mode: nothing changes
  EXPECT_EQ(g.getW(), 9);
}

TEST(ImageBlockFile, ShortOrMissingBlocksGiveNoPicture) {
  // A block starts with width and height less one, two bytes each. {7, 0, 1, 0} asks for 8 by 2
  // pixels, 4 * 1 * 2 = 8 bytes, but 2 follow; four 0xFF ask for 65536 by 65536.
  const std::vector<std::vector<uint8_t>> files = {
      {}, {1, 0, 1}, {7, 0, 1, 0, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}};
  wt::TempDir dir;
  for (const auto& f : files) {
    SCOPED_TRACE(f.size());
    bitmap b(0, 0, 3, "", 0);
    EXPECT_EQ(b.loadmem(f.data(), f.size(), 0), 0);
    expect_empty(b);
    wt::write_file(dir.file("x.img"), f);
    bitmap g(0, 0, 0, dir.file("x.img").c_str(), 0);
    expect_empty(g);
  }
}
