/*
 * Sounds speaker signals that each hold the caller for about 900 ms.
 */
#include "xfer/tones.h"

#include "host/clock.h"
#include "host/speaker.h"

namespace {
void run(unsigned a, unsigned b, unsigned c) {
  for (int i = 0; i < 3; ++i) {
    sound(a);
    delay(100);
    sound(b);
    delay(100);
    sound(c);
    delay(100);
    // Without this the last note would sound on.
    nosound();
  }
}
}  // namespace

void TnUp() { run(800, 900, 1000); }
void TnDn() { run(1000, 900, 800); }
