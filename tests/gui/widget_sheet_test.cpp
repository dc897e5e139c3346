// One of each widget, released and pressed, compared pixel for pixel with the
// reference picture in tests/gui/ref/.  On a difference the picture drawn is
// written next to the test's output (widget_sheet.actual.png and .pcx); with
// VYX_UPDATE_REF=1 the reference and docs/widgets.png are written anew.
#include <cstdlib>
#include <memory>

#include "gui/bevel.h"
#include "gui/button.h"
#include "gui/checkbox.h"
#include "gui/graphic.h"
#include "gui/icon.h"
#include "gui/panel.h"
#include "gui/rbutton.h"
#include "tests/gui/widget_util.h"

namespace {
// Colour and justification are set on each call, so the text does not depend on what was drawn
// before; (x, y) is its upper left corner.
void label(int x, int y, const char* s, int c = BLACK) {
  setcolor(c);
  settextjustify(LEFT_TEXT, TOP_TEXT);
  outtextxy(x, y, s);
}

// The widgets stay on the screen: none keeps a background, so destroying
// them leaves their pixels.
void draw_sheet() {
  // source_dir() falls back to ".", so without VYX_SOURCE_DIR the test has to run from the top of
  // the source tree.
  const std::string plug = wt::source_dir() + "/tests/gui/pcx/plug.pcx";
  wt::clear(BLUE);
  bevel(24, 24, 592, 432, 2, 3, LIGHTGRAY, 0).show();
  label(40, 36, "Panels and bevels");
  panel(40, 56, 100, 40, 2, 1, LIGHTGRAY, 0).show();
  panel(160, 56, 100, 40, 2, 0, LIGHTGRAY, 0).show();
  bevel(290, 61, 90, 30, 2, 3, LIGHTGRAY, 0).show();
  panel(410, 56, 60, 40, 1, 1, BLUE, 0).show();
  panel(490, 56, 60, 40, 3, 0, CYAN, 0).show();

  for (int pressed = 0; pressed < 2; ++pressed) {
    // The two rows start at y 130 and 210, with their headings 18 pixels higher.
    const int y = 130 + pressed * 80;
    label(40, y - 18, pressed ? "Buttons, pressed" : "Buttons, released");
    std::vector<std::unique_ptr<button>> row;
    row.push_back(std::make_unique<button>(40, y, 10, 4, 2, LIGHTGRAY, 1, 0, "~Dial", 0));
    row.push_back(std::make_unique<button>(110, y, 80, 12, 2, LIGHTGRAY, 1, 0, "~Yes ~No", 0));
    row.push_back(std::make_unique<button>(220, y, 60, 12, 2, LIGHTGRAY, 3, 0, "~Ok", 0));
    row.push_back(std::make_unique<button>(310, y, 64, 12, 2, LIGHTGRAY, 1, 0, "~Cancel", 0));
    // The setters address buttons by their place in row, so a button inserted earlier in the list
    // shifts these indices.
    row[3]->setextclr(DARKGRAY);  // the focused button
    row.push_back(std::make_unique<button>(410, y, 60, 12, 2, CYAN, 0, 0, "Send", 0));
    row[4]->sethkhiclr(YELLOW);
    row.push_back(std::make_unique<button>(500, y - 4, 10, 10, 2, LIGHTGRAY, 1, 2, plug.c_str(), 0));
    for (auto& b : row) {
      b->show();
      // select() follows show(), so the pressed look is drawn over a button that is already on the
      // screen.
      if (pressed) b->select();
    }
  }

  label(40, 282, "Check boxes, radio buttons and icons");
  checkbox(40, 300, 10, 10, 1, LIGHTGRAY, 0).show();
  {
    checkbox c(70, 300, 10, 10, 1, LIGHTGRAY, 0);
    c.show();
    c.select();
    checkbox t(100, 300, 14, 14, 2, LIGHTGRAY, 0);
    t.setline(THICK_WIDTH);
    t.show();
    t.select();
  }
  rbutton(160, 306, 6, BLUE, 0).show();
  {
    rbutton r(190, 306, 6, BLUE, 0);
    r.show();
    r.select();
    rbutton s(225, 306, 9, RED, 0);
    s.show();
    s.select();
  }
  {
    icon a(280, 296, 1, plug.c_str(), 0);
    a.show();
    icon b(320, 296, 1, plug.c_str(), 0);
    b.show();
    b.select();
  }
  label(40, 420, "VyxTerm widget sheet", WHITE);
}

std::string ref_dir() { return wt::source_dir() + "/tests/gui/ref/"; }

// The surface as a 640 by 480 PCX of display colours.
void write_surface_pcx(const std::string& name) {
  // The test compares raw surface values, so loading this file through bitmap has to bring back
  // the value that went into Palette_Map here.
  wt::write_file(name, wt::make_pcx(640, 480, [](int x, int y) { return Palette_Map[wt::px(x, y)]; }));
}
}  // namespace

TEST(WidgetSheet, MatchesTheReference) {
  draw_sheet();
  // Only the first character counts: "1" updates, "0" or an empty value does not. An update run
  // still goes on to the comparison, which checks that the new file reads back as the screen.
  if (const char* up = std::getenv("VYX_UPDATE_REF"); up && *up == '1') {
    write_surface_pcx(ref_dir() + "widget_sheet.pcx");
    ASSERT_TRUE(gfx::write_png((ref_dir() + "widget_sheet.png").c_str()));
    ASSERT_TRUE(gfx::write_png((wt::source_dir() + "/docs/widgets.png").c_str()));
  }
  bitmap ref(0, 0, 1, (ref_dir() + "widget_sheet.pcx").c_str(), 0);
  // Both sizes are asserted before the loops, which ask the picture for all 640 by 480 pixels.
  ASSERT_EQ(ref.getW(), 640) << "reference picture missing";
  ASSERT_EQ(ref.getH(), 480);
  // diff rises only on a mismatch, and diff++ == 0 holds just for the first one, so fx, fy keep
  // the first difference in row order.
  int diff = 0, fx = -1, fy = -1;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (int(ref.get_imgpxl(x, y)) != wt::px(x, y) && diff++ == 0) {
        fx = x;
        fy = y;
      }
  if (diff) {
    // Both names are relative, so the files land in the working directory.
    gfx::write_png("widget_sheet.actual.png");
    write_surface_pcx("widget_sheet.actual.pcx");
  }
  EXPECT_EQ(diff, 0) << "first difference at " << fx << "," << fy
                     << "; the picture drawn is in widget_sheet.actual.png";
}
