#pragma once

// "Really want to go?": the window that guards Quit (Alt+X, Main Quit and
// the window's close button).  1 when the user confirms, else 0.
int ConfExit();
