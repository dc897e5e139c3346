// The ANSI art that a Debian package installs (ansilove's examples), drawn
// by our ANSI decoder and by libvterm from the same bytes, cell by cell.
// Nothing of the art is kept in the repository.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "vtcompare.h"

namespace fs = std::filesystem;

namespace {

TEST(AnsiArt, PackagedArtMatchesLibvterm) {
  const fs::path dir = "/usr/share/doc/ansilove/examples";
  ASSERT_TRUE(fs::exists(dir)) << "the ansilove package is not installed";
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.path().extension() != ".ans") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string bytes = ss.str();
    // The file's description record (SAUCE) follows an end-of-file mark.
    const std::size_t eof = bytes.find('\x1a');
    if (eof != std::string::npos) bytes.resize(eof);
    // Art made for ANSI.SYS relies on its wrap right after column 80; libvterm
    // waits at the last column, so it gets the wrap spelled out.
    std::string first;
    const vtcompare::Screen mine = vtcompare::ours(bytes, 1);
    const int as_is = vtcompare::differing(mine, vtcompare::theirs(bytes, 1));
    const int d = vtcompare::differing(mine, vtcompare::theirs(vtcompare::ansi_wrap_spelled_out(bytes), 1), &first);
    std::printf("  %-40s %5d differing cells (%d with libvterm's own wrap) %s\n", e.path().filename().c_str(), d,
                as_is, first.c_str());
    EXPECT_EQ(d, 0) << e.path() << ": first at " << first;
    ++files;
  }
  EXPECT_GE(files, 5);
}

}  // namespace
