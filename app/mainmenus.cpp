/*
 * Two constant tables drive the main menus: one is handed row by row to the menubar, the other
 * turns a menu choice or a hot key into a command number. Both lookups scan the same rows and take
 * the first match. Nothing links the tables, so an item added or moved in one has to be changed in
 * the other.
 */
#include "app/mainmenus.h"

#include "gui/menubar.h"

namespace {

struct MenuDef {
  const char* title;
  const char* items;
  int scan;
};

const MenuDef kMenus[] = {
    {"~Main", "Shell,,LINE,Quit    ALT+X", 50},
    {"~Transfer", "Send           Pg UP,Receive        Pg DN,Screen Shot    ALT+C", 20},
    {"~Dialing", "Manual           ALT+N,Dialing List     ALT+A,Hang Up          ALT+H", 32},
    {"Scroll-~Back", "View     ALT+V,Setup", 48},
    {"~Setup",
     "Port            ALT+R,Baud            ALT+U,Misc Parms      ,Terminal        ALT+E,"
     "Directories     ,Key Mapping     ALT+K,Toggle Duplex   ALT+P,Toggle InLf     ALT+I,"
     "Toggle OutLf    ALT+O,Save Config,Load Config",
     31},
};

struct CommandDef {
  int menu, item, key, command;
};

// Items are counted without the LINE entry, so Quit is item 2 of menu 1. Key 0 marks a command
// without a hot key.
const CommandDef kCommands[] = {
    {1, 1, 0, CMD_SHELL},
    {1, 2, 0x12D, CMD_QUIT},
    {2, 1, 0x149, CMD_SEND},
    {2, 2, 0x151, CMD_RECEIVE},
    {2, 3, 0x12E, CMD_SCREENSHOT},
    {3, 1, 0x131, CMD_DIAL_MANUAL},
    {3, 2, 0x11E, CMD_DIAL_LIST},
    {3, 3, 0x123, CMD_HANGUP},
    {4, 1, 0x12F, CMD_SCROLL_VIEW},
    {4, 2, 0, CMD_SCROLL_SETUP},
    {5, 1, 0x113, CMD_PORT},
    {5, 2, 0x116, CMD_BAUD},
    {5, 3, 0, CMD_MISC_PARMS},
    {5, 4, 0x112, CMD_TERMINAL},
    {5, 5, 0, CMD_DIRECTORIES},
    {5, 6, 0x125, CMD_KEY_MAPPING},
    {5, 7, 0x119, CMD_TOGGLE_DUPLEX},
    {5, 8, 0x117, CMD_TOGGLE_INLF},
    {5, 9, 0x118, CMD_TOGGLE_OUTLF},
    {5, 10, 0, CMD_SAVE_CONFIG},
    {5, 11, 0, CMD_LOAD_CONFIG},
};

}  // namespace

void addmainmenus(menubar& bar) {
  bar.sethkhiclr(10);
  for (const MenuDef& m : kMenus) bar.addmenu(m.title, m.items, m.scan);
}

int commandfor(int menu, int item) {
  for (const CommandDef& c : kCommands)
    if (c.menu == menu && c.item == item) return c.command;
  return CMD_NONE;
}

int commandforkey(int key) {
  // Several rows hold key 0; without this test, key 0 would match the first of them and return
  // CMD_SHELL.
  if (key == 0) return CMD_NONE;
  for (const CommandDef& c : kCommands)
    if (c.key == key) return c.command;
  return CMD_NONE;
}
