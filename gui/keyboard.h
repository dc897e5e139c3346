#pragma once

// Keyboard codes: 1 to 255 for a key with a character, 256 + the BIOS scan
// code for one without (F1 315, Up 328, Left 331, Alt+X 301, ...).
int getkbflags();
int keyhit();
int getkey();
int putbk(int keypb);
// The character a key of the numeric keypad types ('0'..'9', '.', ',', '+',
// '-', '*', '/', '\r' for its Enter) when that key gave the code getkey()
// returned last; 0 for any other key.  A key put back with putbk() right
// after getkey() returned it keeps its mark.
int keypadkey();
