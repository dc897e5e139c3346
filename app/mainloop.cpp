#include "app/mainloop.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "app/confexit.h"
#include "app/dosshell.h"
#include "app/keyedit.h"
#include "app/keytable.h"
#include "app/mainmenus.h"
#include "app/scrnshot.h"
#include "app/setupdlg.h"
#include "app/transfers.h"
#include "app/scrollback.h"
#include "app/wintitle.h"
#include "comm/commport.h"
#include "dial/dialer.h"
#include "dial/dialmenu.h"
#include "comm/portlines.h"
#include "gui/gmouse.h"
#include "gui/keyboard.h"
#include "gui/menubar.h"
#include "gui/screen.h"
#include "gui/statbar.h"
#include "host/clock.h"
#include "host/display.h"
#include "host/input.h"
#include "host/keytrans.h"
#include "host/script.h"
#include "host/events.h"
#include "term/notice.h"
#include "term/textplane.h"

ZmodemReceiver zmodem_receiver = nullptr;

namespace {

constexpr char ESC = 0x1B;
constexpr char CAN = 0x18;
// Longest sleep of an idle loop; anything that arrives wakes it at once.
constexpr int kIdleWaitMs = 1000;
// How long one pass goes on taking received bytes while more keep coming;
// keys and menus wait no longer than this.
constexpr uint64_t kPassUs = 8000;
// While output keeps coming, the window's cells change at the line's pace
// but the screen is brought up to date at most once in this time (about
// twice a frame of a 60 Hz display), and at once when the line pauses for
// it, when the remote side asks the terminal something, or before a key,
// a click or a command is handled.
constexpr uint64_t kPaintUs = 8000;
// Bytes decoded between two takes from the ring: the room given back lets
// the port's reader fill the ring again while the rest is decoded.
constexpr std::size_t kSlice = 2048;

int toggled(int v) { return v == 0 ? 1 : 0; }

// Up, Left, Right and Down.
bool is_arrow_key(int code) { return code == 328 || code == 331 || code == 333 || code == 336; }

}  // namespace

mainloop::mainloop(commport& comm, textplane& wind, menubar* menu, statbar* stat, DEFAULTS& cur,
                   DEFAULTS& tmp)
    : COMM(comm), MainWind(wind), MainMenu(menu), StatPnl(stat), CurStat(cur), TmpStat(tmp) {}

int mainloop::run() {
  while (Exit == 0) {
    uint64_t seen = host::activity();
    int st = 0;
    if (host::exit_requested(&st)) {
      Status = st;
      break;
    }
    // Blinking text on the screen: its phase now, and when it is next due.
    const int blink_due = MainWind.blink(millis());
    if (pass()) continue;
    int wait = kIdleWaitMs;
    // Cells not shown yet are shown when the line has been quiet until the
    // screen is due.
    if (Fed) wait = std::min(wait, paintdue_ms());
    if (blink_due >= 0) wait = std::min(wait, blink_due);
    if (Paste.active()) wait = std::min(wait, Paste.wait_ms(millis()));
    host::wait_activity(seen, wait);
  }
  flushrun();
  return Status;
}

int mainloop::paintdue_ms() const {
  const uint64_t now = host::micros();
  const uint64_t due = PaintedUs + kPaintUs;
  return now >= due ? 0 : static_cast<int>((due - now + 999) / 1000);
}

bool mainloop::pass() {
  bool busy = false;

  // A key or a click may open a menu or a dialog over the window, or act on
  // what it shows, and a script that waits for text may take a screenshot
  // once it sees it: the screen is brought up to date first.
  if (Fed && (host::script_asking() || keyhit() || mouse.btnpressed())) flushrun();

  // 1-2: the menu bar, and at most one command chosen there.
  if (MainMenu) {
    MainMenu->checkforevent();
    int cmd = commandfor(MainMenu->lastevntmenu(), MainMenu->lastevntitem());
    if (cmd != CMD_NONE) {
      command(cmd);
      busy = true;
    }
  }

  // 3: one key; a pending Alt+letter of a menu title is the menu bar's.
  if (keyhit() && !(MainMenu && MainMenu->htkypressed())) {
    InInt = getkey();
    busy = true;
    if (InInt == ESC && Paste.active()) {
      Paste.cancel();  // Esc stops a paste still going out
      return true;
    }
    int cmd = commandforkey(InInt);
    if (cmd != CMD_NONE) {
      command(cmd);
      return true;  // a hot key ends the pass
    }
    sendmacro(InInt, keypadkey());
  }

  // Pastes from the clipboard or a script, and what of them is due now.
  std::string pasted;
  while (host::take_paste(&pasted)) Paste.add(paste_bytes(pasted, CurStat.Term == 2, CurStat.OLft == 1));
  if (Paste.active()) {
    std::string out = Paste.take(millis());
    if (!out.empty()) {
      sendtext(out);
      busy = true;
    }
  }

  // The built-in modem's calls come and go with what is typed and received.
  if (WatchLine) retitle();

  // 4: what the port has received, taken from the ring a run at a time.
  if (!COMM.bufferempty()) {
    receive();
    busy = true;
  } else {
    if (Fed && paintdue_ms() == 0) flushrun();
    checkline();
  }
  return busy;
}

void mainloop::checkline() {
  if (DownTold || !COMM.linedown()) return;
  flushrun();
  notice(MainWind, COMM.downtext());
  DownTold = true;
  retitle();
}

void mainloop::sendmacro(int code, int pad) {
  // While a VT100 remote program has asked for the keypad's application
  // form, the keypad's keys send it instead of their macros.
  if (pad != 0 && CurStat.Term == 2 && MainWind.appkeypad()) {
    std::string app = keypad_application(pad);
    if (!app.empty()) {
      sendtext(app);
      return;
    }
  }
  std::string Outs = expand_macro(code, CurStat.OLft == 1);
  // While the remote program has asked for the cursor keys' application
  // form, the arrows' ESC [ sequences go out as ESC O.
  if (MainWind.appcursor() && is_arrow_key(code) && Outs.size() == 3 && Outs[0] == ESC &&
      Outs[1] == '[')
    Outs[1] = 'O';
  if (Outs.empty()) return;
  if (CurStat.Term == 2 && code >= 0x80 && code < 0x100) {
    // A typed character of the upper half goes to a VT100 line as UTF-8.
    std::string utf8;
    for (char ch : Outs) host::append_utf8(host::unicode_of_cp437(static_cast<unsigned char>(ch)), &utf8);
    Outs.swap(utf8);
  }
  sendtext(Outs);
}

void mainloop::sendtext(const std::string& s) {
  if (!COMM.Active || COMM.linedown()) {
    // Nothing can go out: say so once rather than drop keys without a word.
    if (!KeysTold) {
      checkline();
      notice(MainWind, "COM" + std::to_string(int(COMM.COMM_Port)) +
                           (COMM.Active ? " is closed" : " is not open") +
                           ": typed keys are not sent (Setup, Port opens it again)");
      KeysTold = true;
    }
    return;
  }
  COMM << s;
  if (CurStat.Duplex == 1) MainWind.write(s.data(), s.size());
}

void mainloop::flushrun() {
  if (!Fed) return;
  Fed = false;
  MainWind.move_csr();  // the screen brought up to date
  PaintedUs = host::micros();
  // What the remote side asked the terminal (its cursor position, its
  // status, what kind of terminal it is) is answered once the bytes before
  // the question are on the screen.
  std::string answer = MainWind.takereplies();
  if (!answer.empty()) COMM << answer;
}

void mainloop::show(const char* p, std::size_t n) {
  if (n == 0) return;
  MainWind.feed(p, n);
  Fed = true;
}

// The bytes waiting in the ring are looked at where they lie; only those a
// detector has to see go through it one by one: a '*' (with the byte after
// it), the five bytes of a Zmodem start once a '*' CAN began one, and a
// carriage return when the incoming line feed is on.  Everything else is
// copied into the run as it stands.  The detector keeps its state between
// runs and passes, so a start split anywhere is still found.
bool mainloop::receive() {
  const uint64_t until = host::micros() + kPassUs;
  const bool crlf = CurStat.ILft == 1;
  for (;;) {
    const char* p = nullptr;
    std::size_t n = COMM.lookrun(&p);
    if (n == 0) break;
    if (n > kSlice) n = kSlice;
    std::size_t i = 0, taken = 0;
    while (i < n) {
      if (Rzsc == 0) {
        const char* q = p + i;
        std::size_t k = n - i;
        if (const void* star = std::memchr(q, '*', k)) k = static_cast<const char*>(star) - q;
        if (crlf)
          if (const void* cr = std::memchr(q, '\r', k)) k = static_cast<const char*>(cr) - q;
        show(q, k);
        i += k;
        if (i == n) break;
      }
      const char c = p[i++];
      show(&c, 1);
      if (c == '*') {
        char next;
        if (i < n) {
          next = p[i];
        } else {
          // The byte after the '*' lies past the ring's wrap or has not come
          // yet, and the look may wait for it: what came so far is drawn
          // first.
          COMM.takerun(i - taken);
          taken = i;
          flushrun();
          next = COMM.peek();
        }
        if (next == CAN) Rzsc = 5;
      }
      if (Rzsc > 0) {
        Rzstr[5 - Rzsc] = c;
        --Rzsc;
        if (Rzsc == 0 && Rzstr[2] == 'B' && Rzstr[3] == '0' && Rzstr[4] == '0') {
          // The rest of the header stays in the ring for the receiver.
          Rzstr[2] = Rzstr[3] = 0;
          COMM.takerun(i - taken);
          flushrun();
          if (zmodem_receiver) zmodem_receiver(COMM, CurStat);
          return false;
        }
      }
      if (c == '\r' && crlf) show("\n", 1);
    }
    COMM.takerun(n - taken);
    if (host::micros() >= until) break;
  }
  // A question from the remote side is answered now, with the screen up to
  // date; otherwise the screen waits until it is due.
  if (MainWind.hasreplies() || paintdue_ms() == 0) flushrun();
  return true;
}

void mainloop::reloadstatus() {
  retitle();
  if (!StatPnl) return;
  StatPnl->setparms(CurStat.Parity, CurStat.DataB, CurStat.StopB);
  StatPnl->setbaud(CurStat.Baud);
  StatPnl->setterm(CurStat.Term);
  StatPnl->setduplx(CurStat.Duplex);
  StatPnl->setlfi(CurStat.ILft);
  StatPnl->setlfo(CurStat.OLft);
  StatPnl->show();
}

void mainloop::retitle() {
  TitleLine t;
  t.port = CurStat.Port >= 1 && CurStat.Port <= 4 ? CurStat.Port : 1;
  t.line = port_line(t.port);
  WatchLine = t.line.rfind("modem:", 0) == 0;
  if (t.line == "pty" || t.line.rfind("modem:", 0) == 0) t.far_end = COMM.linename();
  t.open = COMM.Active != 0 && !COMM.linedown();
  t.baud = CurStat.Baud;
  t.parity = CurStat.Parity;
  t.data = CurStat.DataB;
  t.stop = CurStat.StopB;
  host::display_set_title(window_title(t));
}

// The directory may have changed the rate, terminal, duplex, line-feed options
// and line settings (it programs the port itself); the rest follows them.
void mainloop::dialinglist() {
  Dial_Menu(&COMM, &CurStat);
  mouse.hide();
  Load_Ttable(CurStat.Term, CurStat.SystPath);
  MainWind.settermem(CurStat.Term);
  reloadstatus();
  mouse.show();
}

void mainloop::hangup() {
  COMM << "+++";
  delay(2000);
  COMM << "ATH0\r\n";
  COMM.setrts(0);
  delay(2000);
  COMM.setrts(1);
  COMM.flush();
}

namespace {

// The settings file as the user would find it: with the directory it is in.
std::string config_path() {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::current_path(ec);
  return ec ? std::string(kConfigFile) : (dir / kConfigFile).string();
}

}  // namespace

void mainloop::saveconfig() {
  std::string why;
  if (!write_defaults(kConfigFile, CurStat, &why))
    notice(MainWind, "Save Config: cannot write " + config_path() + ": " + why);
}

void mainloop::loadconfig() {
  if (!read_defaults(kConfigFile, TmpStat)) {
    notice(MainWind, "Load Config: no whole settings file " + config_path() +
                         "; the settings are unchanged");
    reloadstatus();
    return;
  }
  std::string fixed = check_defaults(TmpStat);
  if (!fixed.empty())
    notice(MainWind, "Load Config: " + fixed + " out of range; the defaults are used");
  const bool newport = TmpStat.Port != CurStat.Port;
  CurStat = TmpStat;
  applysettings(newport);
}

void mainloop::reopen() {
  COMM.close();
  COMM.init(CurStat.Port, CurStat.Baud, CurStat.Parity, CurStat.DataB, CurStat.StopB);
  DownTold = KeysTold = false;
  if (!COMM.lasterror().empty()) notice(MainWind, COMM.lasterror());
}

void mainloop::applysettings(bool again) {
  if (again) {
    reopen();
  } else {
    COMM.chgbaud(CurStat.Baud);
    COMM.chgsettings(CurStat.Parity, CurStat.DataB, CurStat.StopB);
  }
  MainWind.settermem(CurStat.Term);
  Load_Ttable(CurStat.Term, CurStat.SystPath);
  reloadstatus();
}

void mainloop::shell() {
  // Without a terminal of our own the shell opens in a window of the desktop
  // and the screen can stay as it is.
  bool own_terminal = shell_has_terminal();
  if (own_terminal) {
    mouse.hide();
    SCREEN.close();
    std::cout << "  Type 'Exit' and press [Enter] to return to VYX-Term.\n\n" << std::flush;
  }
  std::string why;
  bool ran = run_dos_shell(why);
  if (own_terminal) {
    SCREEN.init(2);
    if (MainMenu) MainMenu->show();
    if (StatPnl) StatPnl->show();
    MainWind.drawscrn(MainWind.gettxt() + MainWind.getscrnptr(),
                      MainWind.getatr() + MainWind.getscrnptr(), 55);
    mouse.init();
    mouse.arm();
    mouse.show();
  }
  if (!ran) {
    std::cerr << why << std::endl;
    std::string shown = "\r\n" + why + "\r\n";
    for (char ch : shown) MainWind << ch;
  }
}

void mainloop::command(int cmd) {
  switch (cmd) {
    case CMD_SHELL:
      shell();
      break;
    case CMD_QUIT:
      if (ConfExit()) Exit = 1;
      break;
    case CMD_SCREENSHOT:
      scrn_shot(MainWind, CurStat);
      break;
    case CMD_DIAL_MANUAL:
      Dial_Manual(&COMM);
      break;
    case CMD_DIAL_LIST:
      dialinglist();
      break;
    case CMD_HANGUP:
      hangup();
      break;
    case CMD_TOGGLE_DUPLEX:
      CurStat.Duplex = toggled(CurStat.Duplex);
      if (StatPnl) {
        StatPnl->setduplx(CurStat.Duplex);
        StatPnl->show();
      }
      break;
    case CMD_TOGGLE_INLF:
      CurStat.ILft = toggled(CurStat.ILft);
      if (StatPnl) {
        StatPnl->setlfi(CurStat.ILft);
        StatPnl->show();
      }
      break;
    case CMD_TOGGLE_OUTLF:
      CurStat.OLft = toggled(CurStat.OLft);
      if (StatPnl) {
        StatPnl->setlfo(CurStat.OLft);
        StatPnl->show();
      }
      break;
    case CMD_SCROLL_VIEW:
      ScrollBack(MainWind);
      break;
    case CMD_SCROLL_SETUP:
      SetScrollSize(MainWind);
      break;
    case CMD_KEY_MAPPING:
      Edit_Ttable(CurStat.Term, CurStat.SystPath);
      break;
    case CMD_SEND:
      send_file(COMM, MainWind, CurStat);
      break;
    case CMD_RECEIVE:
      receive_file(COMM, MainWind, CurStat);
      break;
    case CMD_PORT:
      CurStat.Port = set_port(CurStat.Port);
      reopen();  // the same port again opens it again
      reloadstatus();
      break;
    case CMD_BAUD:
      CurStat.Baud = set_baud(CurStat.Baud);
      COMM.chgbaud(CurStat.Baud);
      reloadstatus();
      break;
    case CMD_MISC_PARMS:
      SetParms(CurStat);
      COMM.chgsettings(CurStat.Parity, CurStat.DataB, CurStat.StopB);
      reloadstatus();
      break;
    case CMD_TERMINAL:
      CurStat.Term = set_term(CurStat.Term);
      MainWind.settermem(CurStat.Term);
      Load_Ttable(CurStat.Term, CurStat.SystPath);
      reloadstatus();
      break;
    case CMD_DIRECTORIES:
      SetDirs(CurStat);
      break;
    case CMD_SAVE_CONFIG:
      saveconfig();
      break;
    case CMD_LOAD_CONFIG:
      loadconfig();
      break;
    default:  // CMD_NONE
      break;
  }
}
