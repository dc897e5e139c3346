#pragma once

class menubar;

// The five menus of the main screen and the commands behind their items
// and hot keys, for the main loop's dispatch.
enum MainCommand {
  CMD_NONE = 0,
  CMD_SHELL,
  CMD_QUIT,
  CMD_SEND,
  CMD_RECEIVE,
  CMD_SCREENSHOT,
  CMD_DIAL_MANUAL,
  CMD_DIAL_LIST,
  CMD_HANGUP,
  CMD_SCROLL_VIEW,
  CMD_SCROLL_SETUP,
  CMD_PORT,
  CMD_BAUD,
  CMD_MISC_PARMS,
  CMD_TERMINAL,
  CMD_DIRECTORIES,
  CMD_KEY_MAPPING,
  CMD_TOGGLE_DUPLEX,
  CMD_TOGGLE_INLF,
  CMD_TOGGLE_OUTLF,
  CMD_SAVE_CONFIG,
  CMD_LOAD_CONFIG,
};

// Menu numbers, in the order the menus are added.
enum { MENU_MAIN = 1, MENU_TRANSFER, MENU_DIALING, MENU_SCROLLBACK, MENU_SETUP };

// Sets the hot-key letter colour (10) and adds Main, Transfer, Dialing,
// Scroll-Back and Setup, in that order.
void addmainmenus(menubar& bar);

// The command of item `item` of menu `menu` (both from 1), or CMD_NONE.
int commandfor(int menu, int item);

// The command of a hot key given as a getkey code (Alt+X 0x12D, PgUp 0x149,
// ...), or CMD_NONE.  The menus' own Alt+letters and F10 are not commands.
int commandforkey(int key);
