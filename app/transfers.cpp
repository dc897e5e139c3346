/*
 * Asks for a transfer protocol and starts its sender or receiver. The chooser's item number is
 * used directly as the Protocol value, so kProtocolList and the enum must stay in the same order.
 * Control returns when the protocol's entry point does.
 */
#include "app/transfers.h"

#include <string>

#include "app/setupdlg.h"
#include "gui/radiopanel.h"
#include "term/textplane.h"
#include "xfer/ascii.h"
#include "xfer/kermit.h"
#include "xfer/xyrecv.h"
#include "xfer/xysend.h"
#include "xfer/zrecv.h"
#include "xfer/zsend.h"

void send_protocol(int prot, commport& COMM, textplane& MainWind, DEFAULTS& CurStat) {
  switch (prot) {
    case PROT_ASCII:
      type_file(COMM, MainWind, CurStat);
      break;
    case PROT_KERMIT:
      SendKermit(COMM, CurStat);
      break;
    case PROT_XMODEM:
      SendX(COMM, 0, CurStat);
      break;
    case PROT_XMODEM1K:
      SendX(COMM, 1, CurStat);
      break;
    case PROT_YMODEM:
    case PROT_YMODEMG:  // the receiver asks for streaming; the sender is the same
      SendY(COMM, CurStat);
      break;
    case PROT_ZMODEM:
      sndzmodem(COMM, CurStat);
      break;
    default:
      break;
  }
}

void receive_protocol(int prot, commport& COMM, textplane& MainWind, DEFAULTS& CurStat) {
  switch (prot) {
    case PROT_ASCII:
      receive_text(COMM, MainWind, CurStat);
      break;
    case PROT_KERMIT:
      RecvKermit(COMM, CurStat);
      break;
    case PROT_XMODEM:
      RecvX(COMM, 0, CurStat);
      break;
    case PROT_XMODEM1K:
      RecvX(COMM, 1, CurStat);
      break;
    case PROT_YMODEM:
      // Unlike sending, receiving tells the two Ymodem kinds apart: 1 here for plain Ymodem, 2
      // below for Ymodem-G.
      RecvY(COMM, 1, CurStat);
      break;
    case PROT_YMODEMG:
      RecvY(COMM, 2, CurStat);
      break;
    case PROT_ZMODEM:
      recvzmodem(COMM, CurStat);
      break;
    default:
      break;
  }
}

int get_Protocol(int DefProt) {
  radiopanel p(310, 190, 0, 0, 1, "Which Protocol?", kProtocolList, 1);
  p.setbkgclr(7);
  p.selectbtn(DefProt);
  p.show();
  // Esc unmarks all items, so the result is 0, which both switches ignore through their default
  // case. A click returns only once the button is up, so the press is over before a transfer
  // starts.
  return run_chooser(p, DefProt, true, true);
}

void send_file(commport& COMM, textplane& MainWind, DEFAULTS& CurStat) {
  send_protocol(get_Protocol(PROT_XMODEM), COMM, MainWind, CurStat);
}

void receive_file(commport& COMM, textplane& MainWind, DEFAULTS& CurStat) {
  receive_protocol(get_Protocol(PROT_XMODEM), COMM, MainWind, CurStat);
}
