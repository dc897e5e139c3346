/*
 * Runs two modal dialogs: one edits a file name in a field, the other picks it from a file list
 * and a directory list. Each is a loop that polls the mouse and then the keyboard, keeps the focus
 * as a number in FLD, and waits for activity when a pass had nothing to do. Get_Filename opens
 * browse from its Browse button and puts the returned path into its field. Inside browse, a choice
 * changes File or Path and sets REDISP, and the end of the pass rereads both lists from them.
 */
#include "gui/filedlg.h"

#include <cstring>
#include <memory>
#include <vector>

#include "gui/button.h"
#include "gui/dirlists.h"
#include "gui/gmouse.h"
#include "gui/instrn.h"
#include "gui/keyboard.h"
#include "gui/modal.h"
#include "gui/panel.h"
#include "gui/pathnames.h"
#include "gui/scrollbar.h"
#include "gui/wndow.h"
#include "host/dirlist.h"
#include "host/events.h"

namespace {

enum { kTab = 9, kEnter = 13, kEsc = 27 };
// getkey gives an extended key as 256 plus its scan code, so Down is 256 + 80 = 336.
enum { kUpKey = 256 + 72, kDownKey = 256 + 80, kPgUp = 256 + 73, kPgDn = 256 + 81, kHome = 256 + 71, kEnd = 256 + 79 };

void buttontext(button& b, int clr) {
  b.setextclr(clr);
  b.show();
}

bool wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// ---- the two lists of browse ------------------------------------------------------

constexpr int kRows = 15;

// One list panel with its rows: the file list or the directory list.
struct listview {
  panel& disp;
  int textx, barleft, barright, cols;
  // offset is the entry in the top row and sel the selected one; both index labels and places,
  // which hold count entries each.
  int count = 0, offset = 0, sel = 0;
  std::vector<std::string> labels;
  std::vector<bool> places;

  listview(panel& p, int tx, int bl, int br, int c)
      : disp(p), textx(tx), barleft(bl), barright(br), cols(c) {}

  // A name wider than the column is cut, with a mark in its last place.
  std::string fitted(int i) const {
    // The mark uses up a column: with cols at 12, a 15-byte name keeps 11 bytes and the mark takes
    // the twelfth place.
    const std::string s = shown_name(labels[size_t(i)]);
    if (int(s.size()) <= cols) return s;
    return s.substr(0, size_t(cols - 1)) + char(175);
  }
  // Places stand out in black among white names, but on the red bar of a selection they turn white
  // too.
  int ink(int i, bool selected) const { return selected ? WHITE : places[size_t(i)] ? BLACK : WHITE; }
  void row(int i, bool selected) {
    const int r = i - offset;
    // Entries outside the visible rows are skipped, so a caller may pass a selection that has
    // scrolled away. With offset 20, entry 19 gives r = -1 and entry 35 gives r = 15, and neither
    // is painted.
    if (i < 0 || i >= count || r < 0 || r >= kRows) return;
    mouse.hide();
    {
      gsettings keep(true);
      setfillstyle(SOLID_FILL, selected ? RED : LIGHTGRAY);
      // Rows are 10 pixels high from y = 140, so the last one, r = 14, fills 280 to 289.
      bar(barleft, 140 + 10 * r, barright, 149 + 10 * r);
      setcolor(ink(i, selected));
      settextjustify(LEFT_TEXT, CENTER_TEXT);
      outtextxy(textx, 145 + 10 * r, fitted(i).c_str());
    }
    mouse.show();
  }
  void draw() {
    mouse.hide();
    {
      gsettings keep(true);
      // Paints the rows as unselected; a caller that wants the red bar must call row() afterwards,
      // as movesel does.
      disp.show();
      settextjustify(LEFT_TEXT, CENTER_TEXT);
      for (int r = 0; r < kRows && offset + r < count; ++r) {
        setcolor(ink(offset + r, false));
        outtextxy(textx, 145 + 10 * r, fitted(offset + r).c_str());
      }
    }
    mouse.show();
  }
  int maxoffset() const { return count - 14 > 0 ? count - 14 : 0; }
  void scrollto(int o) {
    if (o > maxoffset()) o = maxoffset();
    if (o < 0) o = 0;
    // The offset is compared after clamping, so a request beyond either end does not repaint a
    // list already there.
    if (o != offset) {
      offset = o;
      draw();
    }
  }
  void setbar(scrollbar& b) const {
    // A list of fewer than 14 entries gets the range 0 to 1; should the bar report 1, scrollto
    // clamps it back to 0.
    b.setrange(0, count >= 14 ? count - 14 : 1);
    b.setpagesize(kRows);
    b.setpos(offset);
  }
  // The row under the pointer, or -1.
  int hitrow() {
    if (!disp.hit()) return -1;
    // Division truncates toward zero, so a y of 135 would come out as the top row; the test
    // against 140 rules that out.
    const int i = (mouse.getmY() - 140) / 10 + offset;
    return i >= 0 && i < count && mouse.getmY() >= 140 ? i : -1;
  }
  // Moves the selection by `by` rows, scrolling to keep it in view.
  void movesel(int by) {
    if (count == 0) return;
    // The old row is unmarked first and the new one marked last, because scrollto may repaint the
    // whole list in between. With 20 entries, sel 3 and by 15, sel becomes 18, offset becomes 4
    // and the selection sits in the bottom row.
    row(sel, false);
    sel += by;
    if (sel > count - 1) sel = count - 1;
    if (sel < 0) sel = 0;
    if (sel > offset + 14)
      scrollto(sel - 14);
    else if (sel < offset)
      scrollto(sel);
    row(sel, true);
  }
};

// Kept outside browse because the returned pointer must outlive the function's locals.
std::string pathname;  // the result of browse

}  // namespace

const char* browse() {
  std::string File = "*.*", PrevFile;
  std::string Path = host::current_dir();
  // Falls back from the current directory to the home directory and then to the root, so
  // normal_dir is not given an empty path.
  if (Path.empty()) Path = host::home_dir();
  Path = normal_dir(Path.empty() ? "/" : Path);

  wndow win(100, 90, 370, 250, 1, 3, "Select a File", 1);
  win.settxtclr(BLACK);
  panel FileDisp(110, 140, 100, 150, 1, 0, LIGHTGRAY, 0);
  panel DirsDisp(235, 140, 210, 150, 1, 0, LIGHTGRAY, 0);
  instrn FinalSel(110, 120, 100, 10, 1, LIGHTGRAY, 1);
  instrn FinalDir(235, 120, 210, 10, 1, LIGHTGRAY, 1);
  FinalSel.setcapacity(int(kNameMax));
  FinalDir.setcapacity(int(kPathMax - 1));
  button Done(220, 307, 50, 20, 1, LIGHTGRAY, 1, 0, "Done", 0);
  button Quit(310, 307, 50, 20, 1, LIGHTGRAY, 1, 0, "Quit", 0);
  vscroll Filscrl(212, 139, 15, 152, 10, 10, LIGHTGRAY, LIGHTGRAY, LIGHTGRAY, 0);
  vscroll Dirscrl(446, 139, 15, 152, 10, 10, LIGHTGRAY, LIGHTGRAY, LIGHTGRAY, 0);
  listview files{FileDisp, 112, 111, 208, 12};
  listview dirs{DirsDisp, 237, 236, 438, 25};

  auto showfields = [&] {
    FinalSel.preset(shown_name(File).c_str());
    FinalSel.show();
    FinalDir.preset(shown_name(Path).c_str());
    // showend only moves the view, so it must follow preset, which resets the view, and precede
    // show, which draws it. A long path then shows its tail.
    FinalDir.showend();
    FinalDir.show();
  };
  auto readlists = [&] {
    int n = 0;
    // Rebuilds both views from Path and File and puts both selections back at the top. The bars
    // are set last because they take their range and position from the new counts and offsets.
    getdirs(Path, n);
    dirs.labels.clear();
    dirs.places.clear();
    for (const dirslot& d : DirList) {
      dirs.labels.push_back(d.label);
      dirs.places.push_back(d.place);
    }
    dirs.count = n;
    getfiles(Path, File, n);
    files.labels = FileList;
    files.places.assign(FileList.size(), false);
    files.count = n;
    files.offset = files.sel = dirs.offset = dirs.sel = 0;
    dirs.draw();
    files.draw();
    dirs.setbar(Dirscrl);
    files.setbar(Filscrl);
  };
  Filscrl.onmove([&](int p) { files.scrollto(p); });
  Dirscrl.onmove([&](int p) { dirs.scrollto(p); });

  win.show();
  Done.show();
  Quit.show();
  Filscrl.show();
  Dirscrl.show();
  showfields();
  readlists();

  // FLD is 1 for the name field, 2 for the files, 3 for the directories, 4 for Done and 5 for
  // Quit. It is 0 after a scrollbar was used and 6 after Esc, when none of them has the focus.
  int FLD = 1, REDISP = 0;
  bool done = false, quit = false;
  auto focusedlist = [&]() -> listview* { return FLD == 2 ? &files : FLD == 3 ? &dirs : nullptr; };
  auto takefile = [&](int i) {
    // File is both the chosen name and the mask of the list, so the next readlists lists the files
    // that match the name as merged.
    File = files.labels[size_t(i)];
    FNmerge(Path, File);
    if (File.empty()) File = "*.*";
    showfields();
    REDISP = 1;
  };
  auto takedir = [&](int i) {
    // Reads DirList by the row's index, which holds because readlists copied the rows from it in
    // the same order.
    Path = DirList[size_t(i)].target;
    if (!host::is_dir(Path)) Path = normal_dir(Path + "..");  // gone meanwhile
    showfields();
    REDISP = 1;
  };
  auto pressdone = [&] {
    // Refuses while File is still a mask, as the initial "*.*" is, or when the joined path would
    // exceed 4095 bytes. The callers store the result in done, so a refusal keeps the dialog open.
    if (wildcard(File) || Path.size() + File.size() > kPathMax - 1) return false;
    buttontext(Done, DARKGRAY);
    Done.select();
    FLD = 4;
    return true;
  };
  auto pressquit = [&](int fld) {
    buttontext(Quit, DARKGRAY);
    Quit.select();
    FLD = fld;
    quit = true;
  };

  while (!done && !quit) {
    // Taken before anything is polled, so that input arriving during the pass counts as new
    // activity for the wait at the end.
    const uint64_t seen = host::activity();
    bool acted = false;
    if (quitting()) {
      quit = true;
      break;
    }
    if (mouse.getbutton(1)) {
      acted = true;
      // The scrollbars are asked first. Focus 0 also keeps the name field from starting its own
      // input loop after the press.
      if (Dirscrl.getevent() || Filscrl.getevent()) {
        FLD = 0;
      } else {
        // Must happen before FLD changes, since focusedlist() would then name another list and
        // leave the red bar behind.
        if (listview* l = focusedlist(); l && l->count) l->row(l->sel, false);
        int i;
        if (win.clbtnhit()) {
          win.clbtnprs();
          pressquit(5);
        } else if (FinalSel.hit()) {
          FLD = 1;
        } else if ((i = files.hitrow()) >= 0) {
          FLD = 2;
          files.sel = i;
          files.row(i, true);
          takefile(i);
        } else if ((i = dirs.hitrow()) >= 0) {
          FLD = 3;
          dirs.sel = i;
          dirs.row(i, true);
          takedir(i);
        } else if (Done.hit()) {
          done = pressdone();
        } else if (Quit.hit()) {
          pressquit(5);
        }
      }
      // Without this the next pass would take the same press for another click.
      waitrelease();
    } else if (keyhit()) {
      acted = true;
      // A focused button goes white before the key is handled and dark again below if it still has
      // the focus. Tab from Done therefore leaves Done white and Quit dark.
      if (FLD == 4) buttontext(Done, WHITE);
      if (FLD == 5) buttontext(Quit, WHITE);
      const int k = getkey();
      listview* l = focusedlist();
      switch (k) {
        case kTab:
          if (l && l->count) l->row(l->sel, false);
          // The order is 1, 2, 3, 4, 5 and back to 1; from 0 it goes to 2, as from the name field.
          FLD = FLD <= 1 ? 2 : FLD >= 5 ? 1 : FLD + 1;
          if (listview* n = focusedlist(); n && n->count) n->row(n->sel, true);
          break;
        case kEnter:
          if (FLD == 5) pressquit(5);
          else if (FLD == 4) done = pressdone();
          else if (FLD == 3 && dirs.count) takedir(dirs.sel);
          else if (FLD == 2 && files.count) takefile(files.sel);
          break;
        case kEsc:
          pressquit(6);
          break;
        case kDownKey: case kUpKey: case kPgDn: case kPgUp: case kHome: case kEnd:
          if (l && l->count) {
            // Home and End ask for a move by the whole count and leave the clamping to movesel:
            // with 20 entries, End from entry 5 asks for 25 and lands on 19.
            const int by = k == kDownKey ? 1 : k == kUpKey ? -1 : k == kPgDn ? kRows : k == kPgUp ? -kRows
                         : k == kHome ? -l->count : l->count;
            l->movesel(by);
            // Comes after movesel, which may have scrolled the list, so that the bar takes the
            // final offset.
            l->setbar(l == &files ? Filscrl : Dirscrl);
          }
          break;
        default:
          break;
      }
      if (FLD == 4 && !done) buttontext(Done, DARKGRAY);
      if (FLD == 5 && !quit) buttontext(Quit, DARKGRAY);
    }
    // Tested after the mouse and key handling, so a click or Tab that gives the field the focus
    // starts its input in the same pass.
    if (!done && !quit && FLD == 1) {
      acted = true;
      PrevFile = File;
      std::string typed;
      // Up and Down end getinput but mean nothing here, so the field is entered again with its
      // text kept. For this shown field, getinput does not end on a letter, so 72 and 80 cannot be
      // a typed H or P.
      do {
        typed = FinalSel.getinput(0);
      } while ((FinalSel.lastkey() == 72 || FinalSel.lastkey() == 80) && !quitting());
      const int why = FinalSel.lastkey();
      if (why == kEnter) {
        File = edited_name(PrevFile, typed);
        FNmerge(Path, File);
        if (File.empty()) File = "*.*";
        showfields();
        REDISP = 1;
      } else {
        // Only Enter accepts the text; any other ending restores the previous File. Tab and Esc
        // are put back so that the next pass moves the focus or quits.
        if (why == kTab || why == kEsc) putbk(why);
        File = PrevFile;
        FinalSel.preset(shown_name(File).c_str());
        FinalSel.show();
      }
    }
    // After any change the focus returns to the name field, so its input loop starts again in the
    // next pass.
    if (REDISP) {
      readlists();
      REDISP = 0;
      FLD = 1;
    }
    if (!acted) host::wait_activity(seen, 1000);
  }

  FileDisp.hide();
  DirsDisp.hide();
  FinalSel.hide();
  win.hide();
  if (!done) return nullptr;
  pathname = Path + File;
  return pathname.c_str();
}

int Get_Filename(std::string& Filename, const char* Prompt) {
  const int cx = getmaxx() / 2, cy = getmaxy() / 2;
  panel Query(cx - 154, cy - 30, 308, 78, 2, 1, LIGHTGRAY, 1);
  instrn Name(cx - 150, cy, 300, 15, 1, LIGHTGRAY, 0);
  Name.setcapacity(int(kPathMax - 1));
  button Done(cx - 150, cy + 30, 54, 12, 1, LIGHTGRAY, 1, 0, "Done", 0);
  button Quit(cx - 28, cy + 30, 54, 12, 1, LIGHTGRAY, 1, 0, "Quit", 0);
  button Browse(cx + 94, cy + 30, 54, 12, 1, LIGHTGRAY, 1, 0, "Browse", 0);
  // Indexed by FLD and by pressed, which share the numbers 2 to 4; the empty places stand for no
  // button and for the name field.
  button* btn[5] = {nullptr, nullptr, &Done, &Quit, &Browse};

  Query.show();
  mouse.hide();
  {
    gsettings keep(true);
    setcolor(WHITE);
    settextjustify(CENTER_TEXT, CENTER_TEXT);
    outtextxy(cx, cy - 22, Prompt ? Prompt : "");
  }
  mouse.show();
  // Cuts the string itself to the field's capacity of 4095 bytes, so the caller sees the shorter
  // name too.
  if (Filename.size() > kPathMax - 1) Filename.resize(kPathMax - 1);
  Name.preset(shown_name(Filename).c_str());
  Name.show();
  Done.show();
  Quit.show();
  Browse.show();

  int FLD = 1;
  int pressed = 0;  // 2 Done, 3 Quit, 4 Browse
  // Browse does not end the loop: it is served further down, where pressed goes back to 0.
  while (pressed != 2 && pressed != 3) {
    const uint64_t seen = host::activity();
    bool acted = false;
    if (quitting()) {
      pressed = 3;
      break;
    }
    if (mouse.getbutton(1)) {
      acted = true;
      if (FLD >= 2) buttontext(*btn[FLD], WHITE);
      for (int b = 2; b <= 4; ++b)
        if (btn[b]->hit()) {
          btn[b]->select();
          FLD = pressed = b;
        }
      if (!pressed && Name.hit()) FLD = 1;
      waitrelease();
    } else if (keyhit()) {
      acted = true;
      if (FLD >= 2) buttontext(*btn[FLD], WHITE);
      const int k = getkey();
      if (k == kTab) {
        FLD = FLD >= 4 ? 1 : FLD + 1;
      } else if (k == kEnter) {
        // Enter typed in the name field is put back by the code below, arrives here with FLD at 1
        // and counts as Done.
        if (FLD == 1) FLD = 2;
        buttontext(*btn[FLD], DARKGRAY);
        btn[FLD]->select();
        pressed = FLD;
      } else if (k == kEsc) {
        FLD = 3;
        buttontext(Quit, DARKGRAY);
        Quit.select();
        pressed = 3;
      }
      if (FLD >= 2 && !pressed) buttontext(*btn[FLD], DARKGRAY);
    }
    if (pressed == 4) {
      Browse.show();
      // A null result leaves Filename and the field as they were.
      if (const char* got = browse()) {
        Filename = std::string(got).substr(0, kPathMax - 1);
        Name.preset(shown_name(Filename).c_str());
        Name.show();
      }
      buttontext(Browse, WHITE);
      FLD = 1;
      // Left at 4, this would open browse again in the next pass.
      pressed = 0;
      continue;
    }
    if (!pressed && FLD == 1) {
      acted = true;
      Filename = edited_name(Filename, Name.getinput(0));
      const int why = Name.lastkey();
      // Handing the key back lets the key branch act on it in the next pass. After Up or Down
      // nothing is put back, and the field is simply entered again.
      if (why == kTab || why == kEnter || why == kEsc) putbk(why);
    }
    if (!acted) host::wait_activity(seen, 1000);
  }
  Query.hide();
  return pressed == 2;
}

int Get_Filename(char* Filename, size_t size, const char* Prompt) {
  if (!Filename || size == 0) return 0;
  // strnlen stops at size, so a buffer without a terminator is not read past its end.
  std::string name(Filename, strnlen(Filename, size));
  const int r = Get_Filename(name, Prompt);
  // With size 16 and a 20-byte name, 15 bytes are copied and the terminator goes to index 15. The
  // buffer is rewritten whichever button ended the dialog.
  const size_t n = name.size() < size - 1 ? name.size() : size - 1;
  std::memcpy(Filename, name.data(), n);
  Filename[n] = '\0';
  return r;
}
