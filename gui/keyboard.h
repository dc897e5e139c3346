#pragma once

// Keyboard codes: 1 to 255 for a key with a character, 256 + the BIOS scan
// code for one without (F1 315, Up 328, Left 331, Alt+X 301, ...).
int getkbflags();
int keyhit();
int getkey();
int putbk(int keypb);
