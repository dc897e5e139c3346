// ASCII transfers: a file sent as plain characters, and a capture of
// everything that arrives into a file until Esc.  No protocol, no check
// value, no status window: the terminal window shows the traffic as in
// terminal mode.  The line settings stay as they are.
#pragma once

#include <string>

#include "comm/defaults.h"

class commport;
class textplane;

// Asks "Send what file?" and sends it; a bare name is looked for in ULPath.
void type_file(commport& COMM, textplane& Wind, DEFAULTS& CurStat);
// Asks "Save to what file?" and captures into it; a bare name goes to DLPath.
void receive_text(commport& COMM, textplane& MainWind, DEFAULTS& CurStat);

// The same with the name from the caller.  1 when the whole file was sent
// (or the capture stored), 0 when the file could not be read or written,
// which the window is told in one line.  Esc ends either one.
int type_file(commport& COMM, textplane& Wind, DEFAULTS& CurStat, const std::string& name);
int receive_text(commport& COMM, textplane& MainWind, DEFAULTS& CurStat, const std::string& name);
