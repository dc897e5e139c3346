// The Send and Receive commands: the protocol chosen, then that protocol's
// entry point with the main loop's port, window and settings.
#pragma once

#include "comm/defaults.h"

class commport;
class textplane;

// Protocol numbers, in the order of the protocol list.
enum Protocol {
  PROT_NONE = 0,  // Esc: nothing is started
  PROT_ASCII = 1,
  PROT_KERMIT,
  PROT_XMODEM,
  PROT_XMODEM1K,
  PROT_YMODEM,
  PROT_YMODEMG,
  PROT_ZMODEM,
};

// The items of the protocol chooser.
constexpr const char* kProtocolList = "ASCII,Kermit,Xmodem,Xmodem-1k,Ymodem,Ymodem-G,Zmodem";

// The protocol chooser "Which Protocol?" with item DefProt marked: the
// protocol chosen, or 0 after Esc.
int get_Protocol(int DefProt);
// Send (PgUp) and Receive (PgDn): the chooser with Xmodem marked, then the
// chosen protocol's entry point.
void send_file(commport& COMM, textplane& MainWind, DEFAULTS& CurStat);
void receive_file(commport& COMM, textplane& MainWind, DEFAULTS& CurStat);

// Starts the sender or the receiver of protocol `prot` (a Protocol); any
// other number starts nothing.
void send_protocol(int prot, commport& COMM, textplane& MainWind, DEFAULTS& CurStat);
void receive_protocol(int prot, commport& COMM, textplane& MainWind, DEFAULTS& CurStat);
