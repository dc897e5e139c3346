// PCX files of netpbm: ppmtopcx writes a 16-colour, 4-plane file whose pixel
// values are the numbers of the colours in its palette file; pcxtoppm reads
// ours back.
#include <sys/wait.h>

#include "gui/bitmap.h"
#include "tests/gui/widget_util.h"

namespace {
int run(const std::string& cmd) {
  const int st = std::system(cmd.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

int sample(int x, int y) { return (x / 2 + y * 5 + (x * y) / 7) & 15; }
}  // namespace

TEST(PcxInterop, PpmtopcxPictureLoadsWithTheSamePixels) {
  wt::TempDir dir;
  wt::write_ppm(dir.file("palette.ppm"), 16, 1, [](int x, int) { return x; });
  // Widths around byte and even-byte boundaries: ppmtopcx pads its lines to
  // an even number of bytes.
  for (int w : {1, 8, 17, 37, 100}) {
    SCOPED_TRACE(w);
    const int h = 11;
    wt::write_ppm(dir.file("src.ppm"), w, h, sample);
    ASSERT_EQ(run("ppmtopcx -planes=4 -palette=" + dir.file("palette.ppm") + " " + dir.file("src.ppm") + " > " +
                  dir.file("out.pcx") + " 2>/dev/null"),
              0);
    bitmap b(0, 0, 1, dir.file("out.pcx").c_str(), 0);
    ASSERT_EQ(b.getW(), w);
    ASSERT_EQ(b.getH(), h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(int(b.get_imgpxl(x, y)), Palette_Map[sample(x, y)]) << x << "," << y;
  }
}

TEST(PcxInterop, OurLogoReadsBackInItsColours) {
  wt::TempDir dir;
  const std::string logo = VYX_LOGO_FILE;
  bitmap b(0, 0, 1, logo.c_str(), 0);
  ASSERT_EQ(b.getW(), 250);
  ASSERT_EQ(b.getH(), 174);
  // The file's own palette says which colour each index is shown in.
  ASSERT_EQ(run("pcxtoppm " + logo + " > " + dir.file("logo.ppm") + " 2>/dev/null"), 0);
  const auto ppm = wt::read_file(dir.file("logo.ppm"));
  const std::string head = "P6\n250 174\n255\n";
  ASSERT_GT(ppm.size(), head.size());
  ASSERT_EQ(std::string(ppm.begin(), ppm.begin() + long(head.size())), head);
  const uint8_t* rgb = ppm.data() + head.size();
  ASSERT_EQ(ppm.size() - head.size(), size_t(250 * 174 * 3));
  int colours = 0;
  for (int y = 0; y < 174; ++y)
    for (int x = 0; x < 250; ++x, rgb += 3) {
      const uint32_t want = gfx::kPalette[int(b.get_imgpxl(x, y))];
      ASSERT_EQ((uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2], want) << x << "," << y;
      colours |= 1 << int(b.get_imgpxl(x, y));
    }
  EXPECT_EQ(colours, 0xFFFF) << "all sixteen colours appear";
}
