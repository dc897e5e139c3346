// The phone list entry editor: a modal dialog over one record (name, number,
// rate, terminal, line settings, duplex, the two line-feed options).  It
// works on copies and writes them back only on Done, which needs a name.
#pragma once

#include "dial/phonelist.h"

// 1 when the dialog ended with Done (the record was written back), 0 for
// Quit or Escape (the record is as it was).
int PLedit(List_Entry& Entry);
