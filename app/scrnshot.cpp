/*
 * Saves the terminal's text screen to a file the user names. scrn_shot asks for the name,
 * shot_path places it, shot_image lays the cells out as fixed-size text, and the result is written
 * in one call. Only a failed write is reported, through tell, which holds the program until it is
 * dismissed.
 */
#include "app/scrnshot.h"

#include <cstring>

#include "gui/button.h"
#include "gui/filedlg.h"
#include "gui/gmouse.h"
#include "gui/keyboard.h"
#include "gui/panel.h"
#include "gui/pathnames.h"
#include "host/events.h"
#include "host/graphics.h"
#include "host/wholefile.h"
#include "term/textplane.h"

std::string shot_image(const textplane& Wind) {
  std::string img;
  img.reserve(kShotSize);
  const char* txt = Wind.gettxt() + Wind.getscrnptr();
  const int cols = Wind.getcols(), rows = Wind.getrows() < 55 ? Wind.getrows() : 55;
  for (int r = 0; r < kShotLines; ++r) {
    // Each line starts as blanks and zero cells are skipped, so short rows and missing rows still
    // give full-width lines.
    std::string line(kShotCols, ' ');
    if (r < rows)
      for (int c = 0; c < kShotCols && c < cols; ++c)
        if (const char ch = txt[r * cols + c]) line[size_t(c)] = ch;
    img += line;
    img += "\n\r";
  }
  return img;
}

std::string shot_path(const std::string& name, const DEFAULTS& CurStat) {
  if (!just_fname(name)) return name;
  // Nothing is put between the two parts, so DLPath has to bring its own separator. strnlen keeps
  // the read inside the array even if no terminator is in it.
  return std::string(CurStat.DLPath, strnlen(CurStat.DLPath, sizeof CurStat.DLPath)) + name;
}

namespace {

// One line in the style of the file dialog: a raised grey panel with the
// text in white, until a key or a click.
void tell(const std::string& text) {
  const int cx = getmaxx() / 2, cy = getmaxy() / 2;
  panel box(cx - 154, cy - 14, 308, 28, 2, 1, LIGHTGRAY, 1);
  box.show();
  mouse.hide();
  {
    gsettings keep(true);
    setcolor(WHITE);
    settextjustify(CENTER_TEXT, CENTER_TEXT);
    outtextxy(cx, cy + 1, text.substr(0, 37).c_str());
  }
  mouse.show();
  for (;;) {
    // Taken before the checks, so that something happening between them and the wait is not slept
    // through.
    const uint64_t seen = host::activity();
    int status = 0;
    if (host::exit_requested(&status)) break;
    if (keyhit()) {
      getkey();
      break;
    }
    if (mouse.getbutton(1)) {
      // The box stays until the button is released.
      while (mouse.btnpressed()) {
        const uint64_t s2 = host::activity();
        if (!mouse.btnpressed()) break;
        host::wait_activity(s2, 1000);
      }
      break;
    }
    host::wait_activity(seen, 1000);
  }
  box.hide();
}

}  // namespace

void scrn_shot(textplane& Wind, DEFAULTS& CurStat) {
  std::string name = "VYXTRM.CAP";
  if (!Get_Filename(name, "Write to what file?") || name.empty()) return;
  const std::string path = shot_path(name, CurStat);
  const std::string img = shot_image(Wind);
  std::string why;
  if (!host::write_whole(path, img.data(), img.size(), &why)) {
    std::string shown = shown_name(get_fname(path));
    // The size is compared before subtracting because size_t would wrap. A 9-character reason
    // leaves 26 for the name, so a longer name is cut to 23 plus the dots, and the whole line
    // comes to 37.
    const size_t room = 37 > why.size() + 2 ? 37 - why.size() - 2 : 0;
    if (shown.size() > room) shown = shown.substr(0, room > 3 ? room - 3 : 0) + "...";
    tell(shown + ": " + why);
  }
}
