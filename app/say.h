// One line of a dialog's text: centred on (x, y) in white, drawn with the
// pointer hidden.  The justification and colour stay set afterwards.
#pragma once

void say(int x, int y, const char* text);
