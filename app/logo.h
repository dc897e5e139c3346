#pragma once

#include <string>

#include "comm/defaults.h"

// The start-up logo: the picture vyxlogo.pcx in a bevel frame in the middle
// of the screen for six seconds.
//
// Where the picture is looked for: SystPath followed directly by
// "vyxlogo.pcx" (SystPath is a prefix, so a directory ends with its "/").
// When SystPath is empty, "vyxlogo.pcx" in the current directory, and when
// there is none there, "vyxlogo.pcx" in the directory of the running program
// (/proc/self/exe), where the build puts it.  A missing or unusable picture
// leaves the frame empty, without a message.
std::string LogoFile(const std::string& SystPath);

void ShowLogo(DEFAULTS& CurStat);

// The same from a SystPath string.  The frame stays up for wait_ms; `shown`,
// when given, is called once the picture is on the screen (for snapshots).
void ShowLogo(const std::string& SystPath, unsigned wait_ms = 6000, void (*shown)() = nullptr);
