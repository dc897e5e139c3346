// Time: a millisecond clock, sleeping pauses and the calendar.
#pragma once

#include <cstdint>
#include <ctime>

uint32_t millis();              // monotonic milliseconds since start
void delay(unsigned ms);        // sleeps; never spins
namespace host {
std::tm local_time();           // calendar date and time
uint64_t micros();              // the same clock as millis(), in microseconds
}
