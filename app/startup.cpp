#include "app/startup.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "comm/defaults.h"
#include "app/keytable.h"
#include "app/logo.h"
#include "app/mainloop.h"
#include "app/mainmenus.h"
#include "app/options.h"
#include "comm/commport.h"
#include "comm/modemline.h"
#include "comm/portlines.h"
#include "ems/emmlib.h"
#include "gui/gmouse.h"
#include "gui/keyboard.h"
#include "gui/menubar.h"
#include "gui/panel.h"
#include "gui/screen.h"
#include "gui/statbar.h"
#include "host/clock.h"
#include "host/ctrlbrk.h"
#include "host/display.h"
#include "host/endsignals.h"
#include "host/graphics.h"
#include "host/script.h"
#include "host/ptyline.h"
#include "term/notice.h"
#include "term/textplane.h"
#include "xfer/zrecv.h"

namespace {

constexpr int kMinEmsPages = 20;

[[noreturn]] void leave(int status) {
  std::cerr << std::flush;
  std::exit(status);
}

}  // namespace

int hndlbrk() {
  putbk(3);
  return 1;
}

int vyxterm_main(int argc, char** argv) {
  Options opt = parse_options(argc, argv);
  if (opt.help) {
    std::cout << help_text(argv[0]);
    return 0;
  }
  if (opt.version) {
    std::cout << "VyxTerm " << VYX_VERSION << "\n";
    return 0;
  }
  if (!opt.error.empty()) {
    SCREEN.close();
    std::cerr << argv[0] << ": " << opt.error << "\n"
              << "Try '" << argv[0] << " --help' for more information." << std::endl;
    return 255;
  }
  if (opt.ems_pages >= 0) set_emm_pages(opt.ems_pages);

  const int maxx = getmaxx(), maxy = getmaxy();

  // The long-lived objects; nothing is drawn yet.
  menubar MainMenu(2, 2, maxx - 4, 12, 1, 15, 12, 0);
  textplane MainWind(0, 17, maxx + 1, maxy - 34, 15, 0);
  statbar StatPnl(2, maxy - 15, maxx - 5, 11, 1, 1, 0);
  DEFAULTS NulStat = builtin_defaults();
  DEFAULTS CurStat = NulStat;
  DEFAULTS TmpStat = NulStat;

  if (opt.usage) {
    SCREEN.close();
    for (const std::string& l : usage_lines(argv[0])) std::cerr << l << std::endl;
    leave(255);
  }
  if (emm_type() == 0) {
    SCREEN.close();
    std::cerr << "Expanded memory not detected." << std::endl
              << "320K of expanded memory is required to run this program." << std::endl;
    leave(2);
  }
  if (emm_pgsleft() < kMinEmsPages) {
    SCREEN.close();
    std::cerr << "Insufficient expanded memory to run program." << std::endl
              << "320K of expanded memory is required." << std::endl
              << "Please free more memory before trying again." << std::endl;
    leave(2);
  }

  if (!read_defaults(kConfigFile, CurStat)) CurStat = NulStat;
  // A value out of its range takes its default, and the user is told.
  const std::string out_of_range = check_defaults(CurStat);
  if (opt.port != 0) CurStat.Port = opt.port;
  if (opt.rate != 0) CurStat.Baud = static_cast<int>(opt.rate);

  ctrlbrk(hndlbrk);
  setcbrk(0);
  host::catch_end_signals();

  host::DisplayOptions dopts;
  dopts.headless = opt.headless;
  if (!host::display_start(dopts) && !opt.headless)
    std::cerr << argv[0] << ": no display could be opened; running without a window" << std::endl;

  for (int i = 0; i < 4; ++i)
    if (!opt.com[i].empty()) set_port_line(i + 1, opt.com[i]);
  if (!opt.modem_aliases.empty()) {
    set_modem_aliases(opt.modem_aliases);
    if (!std::ifstream(opt.modem_aliases))
      std::cerr << argv[0] << ": modem aliases " << opt.modem_aliases
                << ": cannot be read; numbers will not be found" << std::endl;
  }
  // A program on the line is told the terminal it talks to.
  host::set_program_terminal(textplane::terminfo_name(CurStat.Term), 80, 55);
  commport COMM(CurStat.Port, CurStat.Baud, CurStat.Parity, CurStat.DataB, CurStat.StopB);
  // The modem greeting goes to what may be a modem; a program or a TCP
  // service would take it as a command.
  const bool greet = takes_modem_commands(port_line(CurStat.Port));
  // The port itself tells once why its line did not open, and the name of a
  // new pseudo-terminal.

  mouse.setbounds(0, 624, 0, 464);

  addmainmenus(MainMenu);  // the hot-key highlight colour and the five menus
  MainMenu.show();

  MainWind.show();
  MainWind.clrecho();
  MainWind.setcsr(1);

  // What the port said on the error stream, a user started from a desktop
  // sees here too: why the line did not open, or the name of a new pty.
  {
    const int com = CurStat.Port >= 1 && CurStat.Port <= 4 ? CurStat.Port : 1;
    std::string said = COMM.lasterror();
    if (said.empty() && port_line(com) == "pty")
      said = "COM" + std::to_string(com) + " is " + COMM.linename();
    if (!said.empty()) MainWind << said.c_str() << "\r\n";
    if (!out_of_range.empty())
      notice(MainWind, std::string(kConfigFile) + ": " + out_of_range +
                           " out of range; the defaults are used");
  }

  StatPnl.setparms(CurStat.Parity, CurStat.DataB, CurStat.StopB);
  StatPnl.setbaud(CurStat.Baud);
  StatPnl.setterm(CurStat.Term);
  MainWind.settermem(CurStat.Term);
  StatPnl.setduplx(CurStat.Duplex);
  StatPnl.setlfi(CurStat.ILft);
  StatPnl.setlfo(CurStat.OLft);
  StatPnl.show();

  mouse.arm();
  mouse.show();

  Load_Ttable(CurStat.Term, CurStat.SystPath);

  // A script waits for what the terminal window shows: its rows, one a line.
  host::set_text_source([&MainWind]() {
    std::string text;
    for (int r = 0; r < MainWind.getrows(); ++r) {
      if (r) text += '\n';
      text += MainWind.rowtext(r);
    }
    return text;
  });
  if (!opt.script.empty()) {
    std::string why;
    if (!host::script_start(opt.script, &why)) {
      SCREEN.close();
      host::display_stop();
      std::cerr << argv[0] << ": " << why << std::endl;
      return 255;
    }
  }

  ShowLogo(CurStat);

  if (greet) COMM << "ATZ\r\n";

  // A Zmodem download the remote side starts runs from the main loop.
  zmodem_receiver = autorecvzmodem;
  mainloop loop(COMM, MainWind, &MainMenu, &StatPnl, CurStat, TmpStat);
  loop.retitle();
  int status = loop.run();

  // Shutdown.
  mouse.hide();
  settextjustify(CENTER_TEXT, CENTER_TEXT);
  {
    panel EndMsg(maxx / 2 - 136, maxy / 2 - 30, 272, 60, 2, 1, 7, 0);
    EndMsg.show();
    setcolor(0);
    outtextxy(maxx / 2, maxy / 2, "Shutting Down, Please stand by..");
    setcolor(15);
    outtextxy(maxx / 2 - 1, maxy / 2 - 1, "Shutting Down, Please stand by..");
    delay(1000);
    if (greet) COMM << "ATZ\r\n";
    MainMenu.hide();
    SCREEN.close();
  }
  host::script_stop();
  host::display_stop();
  if (const char* sig = host::end_signal()) std::cerr << argv[0] << ": ended by " << sig << std::endl;
  return status;
}
