// The keyboard functions over the host's key queue, with the one-key
// push-back slot.  keyhit() makes no system call: it looks at memory only.
#include "gui/keyboard.h"

#include "host/ctrlbrk.h"
#include "host/events.h"
#include "host/input.h"
#include "host/script.h"

namespace {
int KBBUF = 0;   // the push-back slot; 0 is empty.  Foreground only.
int KBPAD = 0;    // keypadkey() of the key in the slot
int LastCode = 0; // the code getkey returned last
int LastPad = 0;  // and keypadkey() of it

// What every keyboard poll does first: a pending Ctrl-Break handler, and a
// script's question about the screen text, both run on this thread.
void service() {
  host::run_pending_break();
  host::script_service();
}
}  // namespace

int getkbflags() { return host::shift_flags() & 0xFF; }

int keyhit() {
  service();
  return (KBBUF != 0 || host::key_waiting()) ? 1 : 0;
}

int getkey() {
  for (;;) {
    uint64_t seen = host::activity();
    service();
    if (KBBUF) {
      int k = KBBUF;
      KBBUF = 0;
      LastCode = k;
      LastPad = KBPAD;
      return k;
    }
    int pad = 0;
    int k = host::take_key(&pad);
    if (k) {
      LastCode = k;
      LastPad = pad;
      return k;
    }
    host::wait_activity(seen, 1000);
  }
}

int keypadkey() { return LastPad; }

int putbk(int keypb) {
  if (KBBUF != 0) return 0;
  KBBUF = keypb;
  // The key just read and put back (as the menu bar does with a key that is
  // not its own) stays the keypad's.
  KBPAD = keypb == LastCode ? LastPad : 0;
  return 1;
}
