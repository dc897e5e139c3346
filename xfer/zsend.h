// Zmodem, the sending side: starts the remote receiver, sends one file or
// every file a wildcard matches as one batch, streaming 1024-byte
// subpackets (or one answered subpacket per frame when the receiver asks
// for it), follows the receiver's requests to go on from any position, and
// ends the batch with ZFIN and "OO".
#pragma once

#include <string>

#include "comm/defaults.h"

class commport;
class FlTrStat;

// "Zmodem" of the Send command: asks for a name, which may hold wildcards.
// 1 when the receiver answered at the start, else 0.
int sndzmodem(commport& COMM, DEFAULTS& CurrStat);
// The batch of the files `name` matches (relative to ULPath when it holds
// no directory).  1 when the receiver answered at the start, else 0; `all`,
// when given, tells whether every file went through and the batch ended.
int sndzmodem(commport& COMM, DEFAULTS& CurrStat, const std::string& name, int* all = nullptr);

// Starts the receiver ("rz", ZRQINIT) and waits for its ZRINIT; 1 on success.
int SendZInit(commport& COMM);
// One file: `name` in the directory `pathname`.  1: go on with the next
// file (sent, skipped or not openable), -1: the batch is over.  `sent`, when
// given, is set when the file went through whole.
int SendFileZ(commport& COMM, const char* name, const char* pathname, FlTrStat& Status,
              int* sent = nullptr);
// ZFIN and "OO"; 1 when the receiver answered ZFIN.
int SendZFin(commport& COMM);

// When our own sender last ended (millis()): a start of a download seen on
// the line soon after it is its own echo, not a remote sender.
unsigned long zmodem_sender_ended();
