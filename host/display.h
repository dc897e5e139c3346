// Shows the graphics surface: an SDL2 window (EGA/VGA palette, integer scale)
// driven by a thread of its own, or nothing at all when headless.  Presenting
// runs at most at the display's refresh rate and only when the surface changed.
#pragma once

#include <string>

namespace host {
struct DisplayOptions {
  bool headless = false;   // --headless, or no display available
  int scale = 2;
  // SDL's dummy and offscreen drivers show nothing, so they count as no
  // display; set this to run the window thread on them anyway (tests).
  bool allow_dummy = false;
};
// Opens the window, or falls back to headless when no display can be opened.
// Returns true when a window is open.
bool display_start(const DisplayOptions& opts);
void display_stop();
bool display_is_headless();
// Frames presented since the window opened (0 when headless).
unsigned long display_frames();
// The window's title; kept when headless, shown once a window opens.
void display_set_title(const std::string& title);
std::string display_title();
}  // namespace host
