// The dialing directory: a modal window listing the phone list with one name
// button per entry.  Entries are marked with the mouse or Space; Dial tries
// the marked ones in turn until one answers (Escape stops), Edit, Delete and
// Add change the list, Load and Save pick list files, Toggle switches to the
// call statistics.  A call that connects copies the entry's line settings,
// terminal, duplex and line-feed options into the settings and the port.
// The list is saved whenever the window closes.
#pragma once

#include <string>

#include "comm/defaults.h"
#include "dial/phonelist.h"

class commport;

void Dial_Menu(commport* COMM, DEFAULTS* CurStat);

// How the window asks for a file name (Load, Save): 1 for Done with the name
// in `Filename`, 0 otherwise.  The file dialog (Get_Filename) unless a test
// answers instead; null puts the dialog back.
using filequestion = int (*)(std::string& Filename, const char* Prompt);
void set_dial_file_question(filequestion ask);

// The last one-line message the window showed ("Cannot save ...: reason").
const std::string& dial_notice();

// The settings a connected entry gives: its rate (when it is a number),
// parity, data and stop bits from Parms, terminal from the second letter of
// Term, duplex and line-feed options.  A character of Parms or Term that
// names nothing valid keeps the setting that was there.
void apply_entry(const List_Entry& e, DEFAULTS& d);
// The rate of an entry, or `dflt` when its Baud text is not a positive number.
int entry_rate(const List_Entry& e, int dflt);
