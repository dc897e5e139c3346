// The small dialogs behind the Setup menu: the port, rate and terminal
// choosers, the parity/data/stop form and the directories form.  They
// return a value or change the settings record; putting the change in
// force is the main loop's work.
#pragma once

#include "comm/defaults.h"

class radiopanel;

// The rate items of the rate chooser, in order.
constexpr const char* kRateList =
    "300,1200,2400,9600,19200,38400,57600,115200,230400,460800,921600";

int set_port(int dp);   // 1..4
int set_baud(int db);   // the rate chosen; a current rate that is no item marks 57600
int set_term(int dt);   // 1 ANSI, 2 VT100, 3 ASCII
void SetParms(DEFAULTS& CurStat);
void SetDirs(DEFAULTS& CurStat);

// The chooser loop on a shown panel of N items with item `initial` marked:
// a click on an item or Enter finishes, Tab steps round, Down and Up step to
// the ends; Esc marks `initial` again, or with `esc_clears` unmarks every
// item.  With `wait_release` a click finishes once the button is up.
// Hides the panel and returns the marked item (0 for none).
int run_chooser(radiopanel& panel, int initial, bool esc_clears, bool wait_release);
