#pragma once

#include <string>

#include "comm/defaults.h"

class textplane;

// Transfer, Screen Shot (Alt+C): asks for a file name ("VYXTRM.CAP" in the
// download directory by default) and writes the text of the window's visible
// rows there: 58 lines of 80 characters, each followed by LF and CR (4756
// bytes).  A file that cannot be written is told in one line.
void scrn_shot(textplane& Wind, DEFAULTS& CurStat);

constexpr int kShotLines = 58, kShotCols = 80, kShotLine = kShotCols + 2;
constexpr int kShotSize = kShotLines * kShotLine;  // 4756

// The image itself, and the path a name given in the dialog stands for.
std::string shot_image(const textplane& Wind);
std::string shot_path(const std::string& name, const DEFAULTS& CurStat);
