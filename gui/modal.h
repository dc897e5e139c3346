// What every modal loop of the toolkit and the dialogs asks: whether the
// program is being asked to end (a script's exit, the window closed), and a
// sleeping wait for the mouse buttons to come up.
#pragma once

// True once an end of the program has been asked for from outside.
bool quitting();
// Sleeps until every mouse button is up, or the program is asked to end.
void waitrelease();
