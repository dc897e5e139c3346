// The modem dialer: one attempt at a number (Try_Dial), shown in a small
// window with the seconds counted, and the manual dial that asks for a
// number and redials it until it connects or the user gives up.
#pragma once

#include <cstdint>

class commport;

// 1 when the modem answered CONNECT, 0 otherwise (busy, no dial tone, no
// carrier, a key pressed, or more than 40 seconds without an answer); a
// failed attempt has the line cleared and the modem put on hook.
int Try_Dial(commport* COMM, const char* Number, const char* Name);
void Dial_Manual(commport* COMM);

// The outcome of the last attempt (-1 undecided, 0 connected, 1 busy, 2 no
// dial tone, 3 no carrier, 4 interrupted, 5 timed out) and its message.
int last_dial_outcome();
const char* dial_message(int outcome);

// The clock the attempts count their seconds by, in milliseconds: the
// monotonic clock unless a test sets one of its own (null: back to it).
// A test that moves its clock calls host::notify() so a waiting attempt looks.
using dialclock = uint32_t (*)();
void set_dial_clock(dialclock clock);
