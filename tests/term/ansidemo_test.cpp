// The demo page of tests/term/ansi_demo.sh rendered into the main window and
// compared pixel by pixel with the stored screenshot.  VYX_UPDATE_REF=1
// rewrites the screenshot instead.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "termfixture.h"

namespace {

std::string source_dir() {
  const char* d = std::getenv("VYX_SOURCE_DIR");
  return d ? d : ".";
}

// Gives what the script wrote to its standard output, or an empty string when no pipe could be
// opened; the caller's size check turns that into a failure.
std::string run_script(const std::string& path) {
  std::string out;
  FILE* f = popen(("/bin/sh '" + path + "'").c_str(), "r");
  if (!f) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  pclose(f);
  return out;
}

// The stored PNG as palette colours, through netpbm's decoder.
bool read_png_rgb(const std::string& path, std::vector<uint32_t>* rgb) {
  FILE* f = popen(("pngtopnm '" + path + "' 2>/dev/null").c_str(), "r");
  if (!f) return false;
  std::string data;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  if (pclose(f) != 0) return false;
  int w = 0, h = 0, maxv = 0, used = 0;
  // %n stores how many characters were read and does not count in the result, so three is a full
  // match.
  if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &w, &h, &maxv, &used) != 3) return false;
  if (w != gfx::kWidth || h != gfx::kHeight || maxv != 255) return false;
  // One whitespace byte parts the header from the pixels: after "P6\n640 480\n255" used is 14 and
  // the pixels start at 15.
  std::size_t off = static_cast<std::size_t>(used) + 1;
  if (data.size() < off + static_cast<std::size_t>(w * h * 3)) return false;
  rgb->resize(static_cast<std::size_t>(w * h));
  for (std::size_t i = 0; i < rgb->size(); ++i) {
    // Through unsigned char first: where char is signed, a byte of 0xff would widen to 0xffffffff
    // and spoil the other two channels.
    auto b = [&](std::size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(data[off + 3 * i + k])); };
    (*rgb)[i] = (b(0) << 16) | (b(1) << 8) | b(2);
  }
  return true;
}

TEST(AnsiDemo, MatchesTheStoredScreenshot) {
  const std::string bytes = run_script(source_dir() + "/tests/term/ansi_demo.sh");
  ASSERT_GT(bytes.size(), 1000u);
  // The whole surface is compared, so what lies outside the window has to be cleared too.
  cleardevice();
  textplane tp(0, 17, 640, 445, 15, 0);
  tp.show();
  tp.setcsr(1);
  tp.settermem(1);
  tp.write(bytes.data(), bytes.size());
  EXPECT_EQ(tp.rowtext(0).substr(0, 21), "  VyxTerm ANSI demo  ");
  EXPECT_EQ(tp.csrrow(), 39);
  EXPECT_EQ(tp.csrcol(), 33);

  const std::string ref = source_dir() + "/tests/term/ref/ansi_demo.png";
  // The presence of the variable counts, not its value. The text and cursor checks above have run
  // by now, but as EXPECTs they do not keep a new screenshot from being written.
  if (std::getenv("VYX_UPDATE_REF")) {
    ASSERT_TRUE(gfx::write_png(ref.c_str()));
    return;
  }
  std::vector<uint32_t> want;
  ASSERT_TRUE(read_png_rgb(ref, &want)) << "cannot read " << ref;
  const uint8_t* px = gfx::pixels();
  int bad = 0, first = -1;
  for (std::size_t i = 0; i < want.size(); ++i)
    if (gfx::kPalette[px[i]] != want[i]) {
      if (first < 0) first = static_cast<int>(i);
      ++bad;
    }
  EXPECT_EQ(bad, 0) << "first difference at x " << first % gfx::kWidth << " y " << first / gfx::kWidth;
}

}  // namespace
