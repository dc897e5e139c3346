// Zmodem, the receiving side: announces itself, takes each file of the
// batch into the download directory (skipping, replacing, appending or
// resuming as the sender's options and the files already there say), writes
// the data at the positions it asks for, and ends with ZFIN.  Received names
// and files go through recvfile: nothing is written outside the directory.
#pragma once

#include <string>

#include "comm/defaults.h"

class commport;
class FlTrStat;

// "Zmodem" of the Receive command, and the download the main loop starts
// when the remote side begins one.  1 when the start-up exchange succeeded.
int recvzmodem(commport& COMM, DEFAULTS& CurrStat);
// The same when the main loop saw a start: nothing happens for the echo of
// our own sender's start, which comes back on a line that echoes.
int autorecvzmodem(commport& COMM, DEFAULTS& CurrStat);

// Announces the receiver until the sender's ZFILE or ZSINIT; 1 on success.
int RecvZInit(commport& COMM);
// One file into DfltPath: 1 the next ZFILE has come, 0 the sender did not
// answer after the file, -1 the batch is over (ZFIN) or was aborted.
int RecvFileZ(commport& COMM, const std::string& DfltPath, FlTrStat& Status);
// One ZFIN; no answer is waited for.
void RecvZFin(commport& COMM);
