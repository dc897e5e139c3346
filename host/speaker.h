// The PC speaker: a square wave on the audio device; silent when there is
// no device or the program is headless.
#pragma once

void sound(unsigned frequency);
void nosound();
// A tone of `ms` milliseconds that ends by itself; the caller does not wait
// (the terminal's bell).
void beep(unsigned frequency, unsigned ms);
