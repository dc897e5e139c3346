// The keyboard functions over the host's key queue, and Ctrl-Break.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "gui/keyboard.h"
#include "host/ctrlbrk.h"
#include "host/events.h"
#include "host/input.h"

namespace {

// Empties the push-back slot and the queue between tests.
void drain() {
  host::clear_keys();
  while (keyhit()) getkey();
}

TEST(PlatformKeyboard, PushBackComesFirstAndHoldsOneKey) {
  drain();
  host::push_key('a');
  EXPECT_EQ(putbk(336), 1);
  EXPECT_EQ(putbk(331), 0);          // slot full: refused, first key kept
  EXPECT_EQ(getkey(), 336);
  EXPECT_EQ(getkey(), 'a');
  EXPECT_EQ(keyhit(), 0);
}

// A keypad key keeps its mark through the queue and when it is read and put
// back; a main key, and another key in the push-back slot, have none.
TEST(PlatformKeyboard, KeypadKeysAreToldFromTheMainKeys) {
  drain();
  host::push_key('5', '5');
  host::push_key('5');
  host::push_key(13, '\r');
  host::push_key(13);
  ASSERT_EQ(getkey(), '5');
  EXPECT_EQ(keypadkey(), '5');
  ASSERT_EQ(getkey(), '5');
  EXPECT_EQ(keypadkey(), 0);
  ASSERT_EQ(getkey(), 13);
  EXPECT_EQ(keypadkey(), '\r');
  ASSERT_EQ(putbk(13), 1);  // read and put back, as the menu bar does
  ASSERT_EQ(getkey(), 13);
  EXPECT_EQ(keypadkey(), '\r');
  ASSERT_EQ(putbk('+'), 1);  // another key in the slot
  ASSERT_EQ(getkey(), '+');
  EXPECT_EQ(keypadkey(), 0);
  ASSERT_EQ(getkey(), 13);
  EXPECT_EQ(keypadkey(), 0);
}

TEST(PlatformKeyboard, KeyhitSeesThePushBackSlotAlone) {
  drain();
  EXPECT_EQ(keyhit(), 0);
  ASSERT_EQ(putbk(27), 1);
  EXPECT_FALSE(host::key_waiting());
  EXPECT_EQ(keyhit(), 1);
  EXPECT_EQ(keyhit(), 1);            // consumes nothing
  EXPECT_EQ(getkey(), 27);
  EXPECT_EQ(keyhit(), 0);
}

TEST(PlatformKeyboard, GetkeySleepsUntilAKeyArrives) {
  drain();
  std::thread producer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    host::push_key(331);
    host::push_key(97);
  });
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(getkey(), 331);
  auto wall = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(getkey(), 97);
  producer.join();
  EXPECT_GE(wall, std::chrono::milliseconds(40));
}

TEST(PlatformKeyboard, ShiftFlagsByte) {
  host::set_shift_flags(0x0C);       // Ctrl and Alt
  EXPECT_EQ(getkbflags(), 0x0C);
  host::set_shift_flags(0x1FF);      // only the byte is kept
  EXPECT_EQ(getkbflags(), 0xFF);
  host::set_shift_flags(0);
  EXPECT_EQ(getkbflags(), 0);
}

int g_breaks = 0;
int pushes_ctrl_c() {
  ++g_breaks;
  putbk(3);
  return 1;
}

TEST(PlatformKeyboard, BreakRunsTheHandlerOnTheNextPoll) {
  drain();
  g_breaks = 0;
  ctrlbrk(pushes_ctrl_c);
  EXPECT_EQ(setcbrk(0), 0);
  host::raise_break();
  EXPECT_EQ(g_breaks, 0);            // nothing runs on the raising side
  EXPECT_EQ(keyhit(), 1);
  EXPECT_EQ(g_breaks, 1);
  EXPECT_EQ(getkey(), 3);
  EXPECT_EQ(keyhit(), 0);
  EXPECT_EQ(g_breaks, 1);
}

TEST(PlatformKeyboard, SigintWakesGetkeyAndReachesTheHandler) {
  drain();
  g_breaks = 0;
  ctrlbrk(pushes_ctrl_c);
  std::thread sender([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::raise(SIGINT);
  });
  EXPECT_EQ(getkey(), 3);            // returns only once the signal woke it
  sender.join();
  EXPECT_EQ(g_breaks, 1);
}

}  // namespace
