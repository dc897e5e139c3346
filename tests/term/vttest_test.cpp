// vttest's first two menus (cursor movements; screen features) through the
// whole program, headless, with a script answering vttest's prompts.  What
// vttest sent is recorded on the way (script(1) between the line and vttest),
// and at every "Push <RETURN>" the screen our decoder shows for those bytes
// is compared with libvterm's, cell by cell.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "comm/defaults.h"
#include "vtcompare.h"

namespace fs = std::filesystem;

namespace {

int run_program(const std::string& dir, const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    std::vector<char*> argv{const_cast<char*>(VYXTERM_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(VYXTERM_PATH, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Vttest, MenusOneAndTwoMatchLibvterm) {
  char tmpl[] = "/tmp/vyxvttestXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  // Every prompt is answered with Enter after a pause; Enter at the menu
  // only shows the menu again.  Then menu 2 and the same, then 0 to leave.
  std::string script = "waitfor \"Enter choice number\" 20000\nwait 300\ntype 1\\r\n";
  for (int k = 0; k < 12; ++k) script += "wait 500\nkey Enter\n";
  script += "waitfor \"Enter choice number\" 20000\nwait 300\ntype 2\\r\n";
  for (int k = 0; k < 24; ++k) script += "wait 500\nkey Enter\n";
  script += "waitfor \"Enter choice number\" 20000\nwait 300\ntype 0\\r\nwait 1000\nexit 0\n";
  std::ofstream(dir + "/run.vs") << script;
  DEFAULTS d = builtin_defaults();
  d.Term = 2;  // VT100
  ASSERT_TRUE(write_defaults(dir + "/VYXTRM.DEF", d));
  const int status = run_program(dir, {"--headless", "--com1=exec:stty sane; exec script -q -f -c vttest typescript",
                                       "--script=run.vs"});
  std::ifstream in(dir + "/typescript", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string bytes = ss.str();
  fs::remove_all(dir);
  ASSERT_EQ(status, 0);
  // The typescript starts with a line of its own.
  const std::size_t nl = bytes.find('\n');
  ASSERT_NE(nl, std::string::npos);
  bytes.erase(0, nl + 1);
  ASSERT_NE(bytes.find("Test of cursor movements"), std::string::npos);
  ASSERT_NE(bytes.find("Test of screen features"), std::string::npos);

  // Two kinds of screen differ on purpose: those that switch between 80 and
  // 132 columns (this terminal draws both in its 80 and, as a VT100 does,
  // clears the screen at the switch; libvterm ignores the switch), and the
  // save and restore test, where ESC 8 brings back the character set saved
  // by ESC 7 as vttest asks ("ten characters of each flavour") and libvterm
  // keeps the set in use.
  const std::string prompt = "Push <RETURN>";
  int screens = 0, wide = 0, saves = 0;
  std::size_t from = 0;
  for (std::size_t at = bytes.find(prompt); at != std::string::npos; at = bytes.find(prompt, at + 1)) {
    const std::string upto = bytes.substr(0, at + prompt.size());
    const std::string screen = bytes.substr(from, at + prompt.size() - from);
    from = at + prompt.size();
    std::string first;
    const int d = vtcompare::differing(vtcompare::ours(upto, 2), vtcompare::theirs(upto, 2), &first);
    ++screens;
    std::printf("  vttest screen %2d: %4d differing cells %s\n", screens, d, first.c_str());
    if (screen.find("\x1b[?3h") != std::string::npos || screen.find("\x1b[?3l") != std::string::npos) {
      ++wide;  // the column switch
    } else if (screen.find("SAVE/RESTORE CURSOR") != std::string::npos) {
      ++saves;
      EXPECT_GT(d, 0) << "screen " << screens;
    } else {
      EXPECT_EQ(d, 0) << "screen " << screens << ": first at " << first;
    }
  }
  EXPECT_GE(screens, 15);
  EXPECT_GE(wide, 1);
  EXPECT_EQ(saves, 1);
}

}  // namespace
