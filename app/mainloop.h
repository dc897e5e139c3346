// The terminal's main loop.  Each pass looks, in this order, at the menu bar
// (at most one command chosen there), the keyboard (at most one key; a hot
// key runs its command and ends the pass), what a paste still has to send,
// and the port's receive ring: the bytes waiting there, for as long as more
// keep coming but no longer than a few milliseconds, go past the Zmodem
// start detector to the window's cells, and the window's answers to the
// remote side's questions (cursor position, status, terminal kind) go out.
// The screen shows the cells at once when output comes after a pause, and
// during a flood every few milliseconds and whenever the line pauses, a
// question is answered, or a key or click comes in.  A pass that finds
// nothing sleeps until something happens (or the screen is due).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/paster.h"
#include "comm/defaults.h"

class commport;
class textplane;
class menubar;
class statbar;

// Runs a Zmodem download that the remote side started; set by the transfer
// code (and by tests).  Null: the detector sees the start and does nothing.
using ZmodemReceiver = int (*)(commport& COMM, DEFAULTS& CurStat);
extern ZmodemReceiver zmodem_receiver;

class mainloop {
 public:
  // `menu` and `stat` may be null (a loop without a menu bar or status bar).
  mainloop(commport& comm, textplane& wind, menubar* menu, statbar* stat, DEFAULTS& cur,
           DEFAULTS& tmp);

  // Runs passes until Exit is set or an exit is requested from outside the
  // loop (host::request_exit); returns the status of such a request, else 0.
  int run();
  // One pass; false when it found nothing to do.
  bool pass();

  // The pieces of a pass, also used by the commands.
  void command(int cmd);             // a MainCommand of app/mainmenus.h
  // The key-macro of a key code; `pad` is keypadkey() of the key.
  void sendmacro(int code, int pad = 0);
  // What the port's ring holds, for up to a few milliseconds while more
  // keeps coming: into the window's cells and through the Zmodem start
  // detector.  False when that started a download, which ends the pass.
  bool receive();
  // The screen brought up to date with the cells received, and the
  // window's answers sent.
  void flushrun();
  void reloadstatus();               // every status-bar field from CurStat, then show
  void retitle();                    // the window's title from the port and CurStat
  // Bytes typed or pasted, for the line (and the window in half duplex).
  void sendtext(const std::string& s);
  void hangup();
  void dialinglist();
  void shell();
  void saveconfig();
  void loadconfig();
  // Puts the settings of CurStat in force: the port opened again (`reopen`)
  // or set to the rate and word format, the emulation and its key table,
  // and the status bar.
  void applysettings(bool reopen);
  // Closes the port and opens it again with the settings of CurStat; a
  // line that does not open is told in the window.
  void reopen();
  // Tells once, in the window, that the line has ended under the program.
  void checkline();

  int Exit = 0;

 private:
  commport& COMM;
  textplane& MainWind;
  menubar* MainMenu;
  statbar* StatPnl;
  DEFAULTS& CurStat;
  DEFAULTS& TmpStat;

  int InInt = 0;
  char Rzstr[6] = {};
  int Rzsc = 0;
  int Status = 0;
  bool DownTold = false;   // the end of the line was told
  bool KeysTold = false;   // ... and that typed keys are not sent

  paster Paste;       // a paste on its way out
  bool WatchLine = false;   // the title follows the line's own state
  void show(const char* p, std::size_t n);  // bytes into the window's cells
  bool Fed = false;   // cells changed that flushrun has not shown yet
  uint64_t PaintedUs = 0;   // when flushrun last showed them (host::micros)
  int paintdue_ms() const;  // how long until the screen is due, 0 if it is
};
