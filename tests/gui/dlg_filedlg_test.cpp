// The file dialog on a real directory tree built by the test: the path
// helpers, the two lists (order, hidden names, every entry listed, odd
// names, unreadable directories, links), and browse and Get_Filename driven
// by keys and the mouse.  The process's current directory stays as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/dirlists.h"
#include "gui/filedlg.h"
#include "gui/pathnames.h"
#include "tests/gui/menu_support.h"

using namespace menutest;
namespace fs = std::filesystem;

namespace {

constexpr int kDown = 336, kEnd = 335, kPgDn = 337;

// With .txt added this makes a name of 204 bytes, far wider than a list row, so both the cut
// display and the uncut stored name can be checked.
const std::string kLong(200, 'L');

// tree/
//   a file.txt  b.TXT  c.txt  Z.log  .hidden.txt  café.txt  LLL...(200).txt
//   sub/ (inner.txt, deeper/)   Space Dir/   zlink -> sub   .git/
//   locked/ (mode 0700, one file)  a dangling link
struct Tree {
  fs::path root;
  Tree() {
    char tmpl[] = "/tmp/vyx-filedlg-XXXXXX";
    // mkdtemp writes the unique part into tmpl itself, so that must be a writable array. The tree
    // sits one level below the directory it makes, which is why the destructor removes
    // root.parent_path().
    root = fs::path(mkdtemp(tmpl)) / "a-tree-for-the-reference-picture";
    fs::create_directories(root / "sub" / "deeper");
    fs::create_directories(root / "Space Dir");
    fs::create_directories(root / ".git");
    fs::create_directories(root / "locked");
    for (const char* f : {"a file.txt", "b.TXT", "c.txt", "Z.log", ".hidden.txt", "café.txt", "sub/inner.txt",
                          "locked/secret.txt"})
      std::ofstream(root / f) << "x";
    std::ofstream(root / (kLong + ".txt")) << "x";
    fs::create_directory_symlink(root / "sub", root / "zlink");
    // Nothing named nowhere is ever created, so this link has no target.
    fs::create_symlink(root / "nowhere", root / "dangling");
  }
  ~Tree() {
    std::error_code ec;
    // A test may have taken away the read permission, and without it remove_all could not list the
    // directory to empty it. Errors go to ec, so the destructor does not throw.
    fs::permissions(root / "locked", fs::perms::owner_all, ec);
    fs::remove_all(root.parent_path(), ec);
  }
  std::string dir(const std::string& sub = "") const {
    // The result ends in a slash, the form in which the path helpers and list functions are given
    // and return directories. An empty sub gives the root of the tree.
    return (sub.empty() ? root.string() : (root / sub).string()) + "/";
  }
};

class FileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    freshscreen();
    setfillstyle(SOLID_FILL, BLUE);
    bar(0, 0, 639, 479);
    saved = fs::current_path();
  }
  void TearDown() override {
    // The pointer is parked in a corner with its button up and leftover keys are read away, so
    // that the next test does not begin with this one's input.
    host::set_mouse(630, 470, 0);
    drainkeys();
    // This runs before the member t is destroyed, so the process has left the tree by the time it
    // is deleted.
    fs::current_path(saved);
  }
  // browse, which must leave the current directory as it found it.
  const char* browsed() {
    const fs::path before = fs::current_path();
    const char* r = browse();
    EXPECT_EQ(fs::current_path(), before) << "the dialog changed the current directory";
    return r;
  }
  fs::path saved;
  Tree t;
};

// Copies the labels out of DirList, which getdirs fills, so call it after the getdirs whose result
// is wanted and before the next one.
std::vector<std::string> dirlabels() {
  std::vector<std::string> v;
  for (const dirslot& d : DirList) v.push_back(d.label);
  return v;
}

TEST(PathNames, SplitAndJoin) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    // 1 where the path has no directory part at all; a lone slash or a trailing one already counts
    // as a directory.
    int just;
  } cases[] = {{"VYXTRM.CAP", "", "VYXTRM.CAP", 1},
               {"/tmp/shot.txt", "/tmp/", "shot.txt", 0},
               {"sub/My Notes.Text", "sub/", "My Notes.Text", 0},
               {"/", "/", "", 0},
               {"dir/", "dir/", "", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(get_path(c.path), c.dir) << c.path;
    EXPECT_EQ(get_fname(c.path), c.name) << c.path;
    EXPECT_EQ(just_fname(c.path), c.just) << c.path;
  }
  // b is cancelled by the .. after it, the single dot is dropped and the result ends in one slash.
  // At the root a .. has nothing to cancel, so /../.. stays at /.
  EXPECT_EQ(normal_dir("/a/b/../c/./"), "/a/c/");
  EXPECT_EQ(normal_dir("/../.."), "/");
  EXPECT_EQ(normal_dir("/a//b"), "/a/b/");
}

TEST_F(FileDialog, MergeResolvesWithoutChangingDirectory) {
  // The ~ case resolves against this value. setenv lasts for the whole process, while the tree it
  // names is deleted with the test, so a test that depends on HOME has to set its own.
  setenv("HOME", t.dir("sub").c_str(), 1);
  struct Case {
    std::string path, fname, wantpath, wantname;
  } cases[] = {
      {t.dir("sub"), "../*.txt", t.dir(), "*.txt"},
      {t.dir("sub"), "deeper/x.c", t.dir("sub/deeper"), "x.c"},
      {t.dir("sub"), "/nonexistent/dir/x", t.dir("sub"), "x"},
      {t.dir("sub"), "nosuch/*.*", t.dir("sub"), "*.*"},
      {t.dir(), t.dir("Space Dir") + "File Name.TXT", t.dir("Space Dir"), "File Name.TXT"},
      {t.dir(), "~/deeper/a", t.dir("sub/deeper"), "a"},
      {t.dir(), "sub", t.dir("sub"), ""},          // a directory's name enters it
      {t.dir("sub"), "..", t.dir(), ""},
      {t.dir(), "zlink/", t.dir("zlink"), ""},     // through a link, kept as typed
      {t.dir(), "./c.txt", t.dir(), "c.txt"},
      {"/", "..", "/", ""},
  };
  for (const Case& c : cases) {
    std::string path = c.path, fname = c.fname;
    // Both strings are changed in place: the directory part of fname moves into path, and the bare
    // name or mask stays behind. When that directory does not exist, path is kept and the
    // directory part is still dropped, so /nonexistent/dir/x leaves sub/ and x.
    FNmerge(path, fname);
    EXPECT_EQ(path, c.wantpath) << c.fname;
    EXPECT_EQ(fname, c.wantname) << c.fname;
  }
}

// The names ls lists, one a line, in its order (same locale as ours).
std::vector<std::string> ls(const std::string& dir, const std::string& opts) {
  std::vector<std::string> out;
  // dir goes between single quotes, so it may hold spaces but no single quote itself. opts is left
  // unquoted, which lets a caller pass a redirection along with the switches.
  FILE* p = popen(("ls -1 " + opts + " '" + dir + "'").c_str(), "r");
  char line[4096];
  while (p && std::fgets(line, sizeof line, p)) {
    std::string s(line);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    out.push_back(s);
  }
  if (p) pclose(p);
  return out;
}

TEST_F(FileDialog, ListsInLsOrderWithHiddenNamesLeftOut) {
  int n = -1;
  // Starting from -1 shows whether getfiles sets the count, since zero is a valid result.
  getfiles(t.dir(), "*.*", n);
  const std::vector<std::string> want = {"a file.txt", "b.TXT", "c.txt", "café.txt", kLong + ".txt", "Z.log"};
  // -L judges a link by its target and -p marks directories, so zlink comes out as zlink/ among
  // the directories. The redirection hides the complaint about the link that leads nowhere, and
  // the loop below leaves that name out.
  std::vector<std::string> bylist = ls(t.dir(), "-pL 2>/dev/null");  // directories marked with "/"
  std::vector<std::string> lsfiles;
  for (const std::string& s : bylist)
    if (s.back() != '/' && s != "dangling") lsfiles.push_back(s);
  EXPECT_EQ(FileList, lsfiles);
  EXPECT_EQ(n, 6);
  std::vector<std::string> sorted = FileList;
  // Order depends on the locale and has been compared with ls above. Here both sides are sorted
  // the same way, so just the set of names counts.
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> w = want;
  std::sort(w.begin(), w.end());
  EXPECT_EQ(sorted, w) << "names kept whole, with their case; dot-files and links to nothing left out";

  // Masks distinguish case, so *.txt leaves out b.TXT. ?.* wants exactly one character before the
  // dot, which rules out a file.txt and café.txt.
  struct Mask {
    const char* mask;
    std::vector<std::string> names;
  } masks[] = {{"*.txt", {"a file.txt", "c.txt", "café.txt", kLong + ".txt"}},
               {"*.TXT", {"b.TXT"}},
               {"?.*", {"b.TXT", "c.txt", "Z.log"}},
               {"nothing*", {}}};
  for (const Mask& m : masks) {
    getfiles(t.dir(), m.mask, n);
    std::vector<std::string> got = FileList;
    std::sort(got.begin(), got.end());
    std::vector<std::string> exp = m.names;
    std::sort(exp.begin(), exp.end());
    EXPECT_EQ(got, exp) << m.mask;
  }

  setenv("HOME", t.dir("sub").c_str(), 1);
  getdirs(t.dir(), n);
  // The expected order is the parent, then the subdirectories as ls gives them, then the fixed
  // places. Here that is .. and four names, so [/] stands at index 5 and [Home] at 6. .git is
  // absent because ls runs without -a.
  std::vector<std::string> lsdirs = {".."};
  for (const std::string& s : bylist)
    if (s.back() == '/') lsdirs.push_back(s.substr(0, s.size() - 1));
  std::vector<std::string> labels = dirlabels();
  // This is an ASSERT because the lines below index past the subdirectories and would read beyond
  // the end of a shorter list.
  ASSERT_GE(labels.size(), lsdirs.size() + 2);
  EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + long(lsdirs.size())), lsdirs);
  EXPECT_EQ(labels[lsdirs.size()], "[/]");
  EXPECT_EQ(labels[lsdirs.size() + 1], "[Home]");
  EXPECT_EQ(DirList[lsdirs.size() + 1].target, t.dir("sub"));
  EXPECT_TRUE(DirList[lsdirs.size()].place);
  EXPECT_FALSE(DirList[1].place);
  // The root has no "..".
  getdirs("/", n);
  EXPECT_NE(DirList.front().label, "..");
}

TEST_F(FileDialog, UnreadableOrVanishedDirectoryListsNothing) {
  const std::string locked = t.dir("locked");
  fs::permissions(locked, fs::perms::owner_write | fs::perms::owner_exec);
  // Root reads every directory: the listing runs as another user then.
  auto listed = [&]() -> int {
    // The listing runs in a child because setuid cannot be undone there and would otherwise strip
    // the whole test program of its rights. _exit ends the child without running the exit handlers
    // it inherited.
    pid_t pid = fork();
    if (pid == 0) {
      if (geteuid() == 0 && setuid(65534) != 0) _exit(100);
      int n = -1;
      getfiles(locked, "*.*", n);
      int d = -1;
      getdirs(locked, d);
      _exit(n == 0 && DirList.front().label == ".." ? 0 : 1 + n);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    // A child that was killed by a signal has no exit status, so it is reported as -1 and the test
    // fails.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  };
  fs::permissions(locked, fs::perms::all, fs::perm_options::add);
  // All rights were added just before and the three read bits are now removed, so anyone may enter
  // the directory but not list it, whichever user the child runs as.
  fs::permissions(locked, fs::perms::others_read | fs::perms::group_read | fs::perms::owner_read,
                  fs::perm_options::remove);
  // mkdtemp makes its directory for the owner alone. Without this the other user could not even
  // reach locked, and the result would say nothing about its read permission.
  fs::permissions(t.root.parent_path(), fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
  EXPECT_EQ(listed(), 0) << "an unreadable directory lists no files, and still offers a way out";
  int n = -1;
  getfiles(t.dir("gone"), "*.*", n);
  EXPECT_EQ(n, 0);
  getdirs(t.dir("gone"), n);
  EXPECT_EQ(DirList.front().label, "..");
}

TEST_F(FileDialog, EveryEntryOfALargeDirectory) {
  const std::string big = t.dir("big");
  fs::create_directory(big);
  for (int i = 0; i < 20000; ++i) std::ofstream(big + "f" + std::to_string(i) + ".dat");
  for (int i = 0; i < 1200; ++i) fs::create_directory(big + "d" + std::to_string(i));
  int n = -1, d = -1;
  getfiles(big, "*.*", n);
  getdirs(big, d);
  EXPECT_EQ(n, 20000);
  int subdirs = 0;
  for (const dirslot& e : DirList) subdirs += !e.place;
  // The parent entry counts with the 1200 directories, while [/] and the other places are left out
  // by their place flag.
  EXPECT_EQ(subdirs, 1 + 1200);
  EXPECT_EQ(FileList.front(), "f0.dat");

  // browse opens it and the keys move through it: End shows the last name.
  fs::current_path(big);
  {
    feeder f({[] { host::push_key(9); },       // to the file list
              [] { host::push_key(kEnd); },
              [] { host::push_key(kPgDn); },
              [] { host::push_key(27); }},
             150);
    EXPECT_EQ(browsed(), nullptr);
  }
  // current_path has no trailing slash, so the one at the end of big is cut off before comparing.
  EXPECT_EQ(fs::current_path(), fs::path(big.substr(0, big.size() - 1)));
  fs::current_path(saved);
}

// The screen positions of browse: file rows from y 140, directory rows
// likewise at x 237; Done at (220, 307), Quit at (310, 307).
int filerow(int r) { return 145 + 10 * r; }

TEST_F(FileDialog, TypedParentAndMaskMovesUpAndLists) {
  fs::current_path(t.root / "sub");
  std::atomic<int> ok{0};
  std::string shownname, firstfile, secondfile, thirdfile;
  {
    feeder f({[] { for (char c : std::string("../*.txt")) host::push_key(c); },
              [] { host::push_key(13); },
              [&] {
                shownname = readtext(113, 126, 6, LIGHTGRAY);
                firstfile = readtext(112, filerow(0), 12, LIGHTGRAY);
                secondfile = readtext(112, filerow(1), 12, LIGHTGRAY);
                // Row 3 is the fourth one. The mask lists the long name, a file.txt, c.txt and
                // café.txt, and the third of these is not read.
                thirdfile = readtext(112, filerow(3), 12, LIGHTGRAY);
              },
              [] { host::push_key(27); }},
             200);
    EXPECT_EQ(browsed(), nullptr) << "Esc gives nothing";
  }
  EXPECT_EQ(shownname, "*.txt ");
  // The 204-byte name is cut, with a mark at its end; names sort as ls sorts.
  EXPECT_EQ(firstfile, std::string(11, 'L') + char(175));
  EXPECT_EQ(secondfile, "a file.txt  ");
  EXPECT_EQ(thirdfile, "caf\x82.txt    ") << "a UTF-8 name drawn in the font's own letters";
  int n = 0;
  EXPECT_EQ(FileList, getfiles(t.dir(), "*.txt", n));
}

TEST_F(FileDialog, NameTypedWholeAndDoneGivesThePath) {
  fs::current_path(t.root);
  struct Case {
    // Names go in as the keyboard would send them, one code page 437 byte per letter, while the
    // wanted path is in UTF-8 as on the disk. New File does not exist in the tree, so a name for a
    // file yet to be written is accepted too.
    std::string typed;
    std::string want;
  } cases[] = {{"a file.txt", t.dir() + "a file.txt"},
               {kLong + ".txt", t.dir() + kLong + ".txt"},
               {"Space Dir/New File", t.dir("Space Dir") + "New File"},
               {"caf\x82.txt", t.dir() + "café.txt"}};  // é typed is code page 437's 130
  for (const Case& c : cases) {
    const char* got = nullptr;
    {
      // The cast matters where char is signed: é is the byte 0x82, which would otherwise be pushed
      // as the negative key -126.
      feeder f({[&] { for (char ch : c.typed) host::push_key(static_cast<unsigned char>(ch)); },
                [] { host::push_key(13); },
                [] { for (int i = 0; i < 3; ++i) host::push_key(9); },  // lists, then Done
                [] { host::push_key(13); }},
               200);
      got = browsed();
    }
    // A null result has to stop the test here, as building a std::string from it is undefined.
    ASSERT_NE(got, nullptr) << c.typed;
    EXPECT_EQ(std::string(got), c.want);
  }
}

TEST_F(FileDialog, MouseEntersADirectoryAndPicksAFile) {
  fs::current_path(t.root);
  setenv("HOME", t.dir("sub").c_str(), 1);
  int d = 0;
  // The test takes the same listing that the dialog will show, so the index of sub in DirList is
  // also its row on the screen.
  getdirs(t.dir(), d);
  int subrow = -1;
  for (int i = 0; i < d; ++i)
    if (DirList[size_t(i)].label == "sub") subrow = i;
  ASSERT_GE(subrow, 0);
  const char* got = nullptr;
  {
    // A click is two steps, press and release, so the dialog gets to see the button go down before
    // it comes up.
    auto click = [](int x, int y) {
      return std::vector<std::function<void()>>{[x, y] { host::set_mouse(x, y, 1); },
                                                [x, y] { host::set_mouse(x, y, 0); }};
    };
    std::vector<std::function<void()>> steps;
    for (auto& s : click(300, filerow(subrow))) steps.push_back(s);   // into sub/
    // By now the dialog lists sub/, whose one file stands in row 0.
    for (auto& s : click(150, filerow(0))) steps.push_back(s);        // inner.txt
    for (auto& s : click(240, 315)) steps.push_back(s);               // Done
    feeder f(steps, 250);
    got = browsed();
  }
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::string(got), t.dir("sub") + "inner.txt");
}

// The file list's bar: range 0 to count - 14 (0 to 1 under 14 names), so
// with 20 files a position of p puts the handle's box at 139 + 10 + 3 + 19 p.
TEST_F(FileDialog, FileScrollBarRangeAndListOffset) {
  struct Case {
    int files;
    // With 20 files the bar runs from 0 to 6. End stops at 5, which puts the handle at 152 + 95 =
    // 247, and the click low on the bar reaches 6, at 152 + 114 = 266. Ten files all fit, so End
    // leaves the handle at 152 and f00.dat on top.
    std::vector<std::function<void()>> steps;
    int handletop;
    std::string firstrow;
  } cases[] = {
      {20, {[] { host::push_key(9); }, [] { host::push_key(kEnd); }}, 152 + 19 * 5, "f05.dat"},
      {20, {[] { host::set_mouse(219, 260, 1); }, [] { host::set_mouse(219, 260, 0); }}, 152 + 114, "f06.dat"},
      {10, {[] { host::push_key(9); }, [] { host::push_key(kEnd); }}, 152, "f00.dat"},
  };
  for (const Case& c : cases) {
    // append(), not "x" + string: GCC 12 gives a false -Wrestrict on that.
    const fs::path dir = t.root / (std::string("n").append(std::to_string(c.files)) + "-" + std::to_string(c.handletop));
    // The names are n20-247, n20-266 and n10-152. The handle position is part of them because two
    // cases have 20 files and would otherwise share a directory.
    fs::create_directory(dir);
    for (int i = 0; i < c.files; ++i) {
      char name[16];
      // Two digits make the sorted order the numeric one; without the zero f10 would come before
      // f2.
      std::snprintf(name, sizeof name, "f%02d.dat", i);
      std::ofstream(dir / name);
    }
    fs::current_path(dir);
    std::atomic<int> top{-1};
    std::string first;
    std::vector<std::function<void()>> steps = c.steps;
    steps.push_back([&] {
      // Scans down the middle of the bar for the handle's first white pixel. The scan stops once
      // top is set, and top stays -1 if there is no white in that stretch.
      for (int y = 150; y < 280 && top < 0; ++y)
        if (px(219, y) == WHITE) top = y;
      first = readtext(112, filerow(0), 7, LIGHTGRAY);
    });
    // Esc is added last, so the handle and the first row are read while the window is still open.
    steps.push_back([] { host::push_key(27); });
    {
      feeder f(steps, 200);
      browsed();
    }
    EXPECT_EQ(top.load(), c.handletop) << c.files;
    EXPECT_EQ(first, c.firstrow) << c.files;
  }
}

TEST_F(FileDialog, QuitEscAndCloseButtonGiveNothing) {
  fs::current_path(t.root / "sub");
  struct Case {
    const char* what;
    std::vector<std::function<void()>> steps;
  } cases[] = {
      {"Esc", {[] { host::push_key(27); }}},
      {"Quit clicked", {[] { host::set_mouse(330, 315, 1); }, [] { host::set_mouse(330, 315, 0); }}},
      {"close button", {[] { host::set_mouse(104, 94, 1); }, [] { host::set_mouse(104, 94, 0); }}},
      {"Done refused on a mask, then Esc",
       {[] { host::set_mouse(240, 315, 1); }, [] { host::set_mouse(240, 315, 0); }, [] { host::push_key(27); }}},
  };
  for (const Case& c : cases) {
    // The whole surface is copied before the window opens, so a single pixel not put back makes
    // the comparison below fail.
    const std::vector<uint8_t> before = surface();
    {
      feeder f(c.steps, 200);
      EXPECT_EQ(browsed(), nullptr) << c.what;
    }
    EXPECT_TRUE(surface() == before) << c.what << ": the screen under the window is back";
  }
}

TEST_F(FileDialog, BrowseMatchesTheReference) {
  fs::current_path(t.root);
  setenv("HOME", t.dir("sub").c_str(), 1);
  setenv("USER", "nobody-here", 1);
  std::string result;
  {
    // With the focus on the file list, so that no cursor blinks.
    feeder f({[] { host::push_key(9); },
              [&] { result = matchref("dialog_browse.png", "filedialog.png"); },
              [] { host::push_key(27); }},
             300);
    browsed();
  }
  EXPECT_EQ(result, "");
}

TEST_F(FileDialog, GetFilenameDoneQuitAndBrowse) {
  fs::current_path(t.root);
  // Each case starts from VYXTRM.CAP with the focus on the name. End puts the cursor behind it, so
  // 2 is appended, and two Tabs lead to Quit. In the Browse case three Tabs and Enter close the
  // inner dialog through Done, and the last Enter accepts the returned path in the outer one.
  struct Case {
    const char* what;
    std::vector<std::function<void()>> steps;
    int result;
    std::string name;
  } cases[] = {
      {"Enter takes the name", {[] { host::push_key(kEnd); }, [] { host::push_key('2'); }, [] { host::push_key(13); }}, 1,
       "VYXTRM.CAP2"},
      {"Esc gives 0", {[] { host::push_key(27); }}, 0, "VYXTRM.CAP"},
      {"Tab to Quit", {[] { host::push_key(9); }, [] { host::push_key(9); }, [] { host::push_key(13); }}, 0,
       "VYXTRM.CAP"},
      {"Browse, then a name typed there",
       {[] { host::set_mouse(440, 275, 1); }, [] { host::set_mouse(440, 275, 0); },
        [] { for (char ch : std::string("c.txt")) host::push_key(ch); }, [] { host::push_key(13); },
        [] { for (int i = 0; i < 3; ++i) host::push_key(9); }, [] { host::push_key(13); },
        [] { host::push_key(13); }},
       1, t.dir() + "c.txt"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> before = surface();
    // The name is set anew for each case, so a result of 0 can be checked to have left it
    // unchanged.
    std::string name = "VYXTRM.CAP";
    {
      feeder f(c.steps, 250);
      EXPECT_EQ(Get_Filename(name, "Write to what file?"), c.result) << c.what;
    }
    EXPECT_EQ(name, c.name) << c.what;
    EXPECT_TRUE(surface() == before) << c.what;
  }
  // A caller's buffer gets at most its size.
  char small[8] = "AB";
  {
    feeder f({[] { host::push_key(kEnd); }, [] { for (char ch : std::string("CDEFGHIJ")) host::push_key(ch); },
              [] { host::push_key(13); }},
             200);
    EXPECT_EQ(Get_Filename(small, sizeof small, "Name?"), 1);
  }
  // AB and the eight typed letters make ten characters. The buffer has eight bytes, so seven
  // letters and the terminator fit and HIJ is dropped.
  EXPECT_STREQ(small, "ABCDEFG");
}

}  // namespace
