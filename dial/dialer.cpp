#include "dial/dialer.h"

#include <cstdio>
#include <cstring>

#include "comm/commport.h"
#include "gui/gmouse.h"
#include "gui/instrn.h"
#include "gui/keyboard.h"
#include "gui/panel.h"
#include "host/clock.h"
#include "host/events.h"
#include "host/graphics.h"
#include "host/input.h"
#include "host/script.h"

namespace {

constexpr int kLimitSeconds = 40;
constexpr int kAnswerSize = 512;

dialclock g_clock = nullptr;
int g_outcome = -1;

uint32_t now_ms() { return g_clock ? g_clock() : millis(); }

// The attempt looks at the keyboard itself, past the push-back slot; a
// script waiting for the screen is still answered.
bool key_waiting() {
  host::script_service();
  return host::key_waiting();
}

void centred(int x, int y, int colour, const char* s) {
  setcolor(colour);
  settextjustify(CENTER_TEXT, CENTER_TEXT);
  outtextxy(x, y, s);
}

// The result words, each by its first and by its last letters, so that one
// split by the wrap of the answer buffer is still found whole in one piece.
const char* const kFragments[8] = {"CONN", "ECT", "BUS", "USY", "NO D", "TONE", "NO C", "RIER"};

void send_text(commport* COMM, const char* s) { *COMM << s; }

}  // namespace

void set_dial_clock(dialclock clock) { g_clock = clock; }

int last_dial_outcome() { return g_outcome; }

const char* dial_message(int outcome) {
  switch (outcome) {
    case 0: return "Connected.";
    case 1: return "Busy Signal.";
    case 2: return "No Dialone, or Error.";
    case 3: return "No Carrier.";
    case 4: return "Interrupted.";
    case 5: return "Timed Out.";
    default: return "";
  }
}

int Try_Dial(commport* COMM, const char* Number, const char* Name) {
  const int cx = getmaxx() / 2, cy = getmaxy() / 2;
  gsettings keep(true);
  panel win(cx - 93, cy - 30, 186, 60, 2, 1, 7, 1);
  const uint32_t start = now_ms();
  long last_shown = 0;
  mouse.newpointer(6);
  mouse.hide();
  win.show();
  centred(cx, cy - 22, 15, "Trying:");
  centred(cx, cy - 12, 11, Name);
  centred(cx, cy, 15, "Press [ESC] to cancel.");
  mouse.show();

  COMM->flush();
  send_text(COMM, "ATDT");
  send_text(COMM, Number);
  *COMM << '\n' << '\r';

  char answer[kAnswerSize + 1];
  std::memset(answer, 0, sizeof answer);
  int at = 0;
  int outcome = -1;
  while (key_waiting()) host::take_key();

  for (;;) {
    uint64_t seen = host::activity();
    uint32_t ms = now_ms() - start;
    long elapsed = static_cast<long>(ms / 1000);
    if (elapsed != last_shown) {
      mouse.hide();
      setfillstyle(SOLID_FILL, 7);
      bar(cx - 24, cy + 12, cx + 24, cy + 20);
      char buf[16];
      std::snprintf(buf, sizeof buf, "%ld", elapsed);
      centred(cx, cy + 16, 12, buf);
      mouse.show();
      last_shown = elapsed;
    }
    if (elapsed > kLimitSeconds) {
      outcome = 5;
      break;
    }
    // The key stays in the keyboard buffer for the caller.
    if (key_waiting()) {
      outcome = 4;
      break;
    }
    if (COMM->bufferempty()) {
      // Nothing to do until a byte, a key or the next second.
      host::wait_activity(seen, static_cast<int>(1000 - ms % 1000));
      continue;
    }
    char c;
    *COMM >> c;
    answer[at] = c;
    at = (at + 1) % kAnswerSize;
    for (int f = 0; f < 8 && outcome < 0; ++f)
      if (std::strstr(answer, kFragments[f])) outcome = f / 2;
    if (outcome >= 0) break;
  }

  mouse.hide();
  setfillstyle(SOLID_FILL, 7);
  bar(cx - 24, cy + 12, cx + 24, cy + 20);
  centred(cx, cy + 12, 15, dial_message(outcome));
  mouse.show();
  g_outcome = outcome;

  if (outcome == 0) {
    // What the far end sends at once (a board's banner) is the user's: only
    // the rest of the CONNECT line goes, the pause is spent waiting for it.
    uint32_t until = millis() + 500;
    for (char c = 0; c != '\n';) {
      if (!COMM->bufferempty()) {
        *COMM >> c;
        continue;
      }
      uint64_t seen = host::activity();
      int32_t left = static_cast<int32_t>(until - millis());
      if (left <= 0) break;
      host::wait_activity(seen, left);
    }
    int32_t left = static_cast<int32_t>(until - millis());
    if (left > 0) delay(static_cast<unsigned>(left));
    win.hide();
    mouse.newpointer(1);
    return 1;
  }
  delay(500);
  win.hide();
  mouse.newpointer(1);
  COMM->flush();

  mouse.hide();
  win.show();
  centred(cx, cy, 15, "Clearing Line.");
  mouse.show();
  // Any character stops a modem that is still dialing; then on hook.
  *COMM << '\n' << '\r';
  delay(500);
  send_text(COMM, "ath0");
  *COMM << '\n' << '\r';
  delay(2000);
  win.hide();
  return 0;
}

void Dial_Manual(commport* COMM) {
  const int cx = getmaxx() / 2, cy = getmaxy() / 2;
  gsettings keep(true);
  panel win(cx - 80, cy - 30, 160, 60, 2, 1, 7, 1);
  instrn field(cx - 76, cy, 152, 15, 1, 7, 0);
  mouse.hide();
  win.show();
  centred(cx, cy - 22, 15, "Number to dial:");
  field.show();
  mouse.show();

  char number[31] = {};
  int key = 0;
  do {
    field.getinput(0);
    std::strncpy(number, field.buffer(), 30);
    key = field.lastkey();
  } while (key != 13 && key != 27);
  field.hide();
  if (key == 27) {
    win.hide();
    return;
  }
  while (Try_Dial(COMM, number, "Manual Dial") == 0) {
    if (keyhit() && getkey() == 27) break;
    mouse.hide();
    win.show();
    centred(cx, cy, 15, "Waiting...");
    mouse.show();
    delay(2000);
  }
  win.hide();
}
