// Xmodem, Xmodem-1k, Ymodem and Ymodem-G: the receiving side.  The receiver
// picks the check with its start character (NAK, "C" or "G") and falls back
// to NAK when the sender does not answer; 128- and 1024-byte blocks are
// taken in every mode.
#pragma once

#include <string>

#include "comm/defaults.h"

class commport;
class FlTrStat;

// "Xmodem" (Type 0: checksums) or "Xmodem-1k" (Type 1: CRC): asks for the
// name of the file to create.
void RecvX(commport& COMM, int Type, DEFAULTS& CurStat);
// The same with the name from the caller (a bare name goes to DLPath).
int RecvX(commport& COMM, int Type, DEFAULTS& CurStat, const std::string& name);
// "Ymodem" (Type 1) or "Ymodem-G" (Type 2): every file of a batch into
// DLPath.  1 when the batch ended with its empty header.
int RecvY(commport& COMM, int Type, DEFAULTS& CurStat);

// One file.  Without Batch, `filename` names the file to create (a bare
// name is put in DefPath); with Batch, the name comes from the header block
// and is stored in `filename` ("" for the end of the batch).
int RecvFileXY(commport& COMM, std::string& filename, const std::string& DefPath, int Type,
               int Batch);
// Calls the sender with the start character; 1 when a byte came (it stays in
// the receive buffer), 0 after the last call, -1 on Esc.  From the sixth
// call on, NAK replaces "C" and "G".
int RecvXYStart(commport& COMM, char& NCGchar);
// Block BlkNum (modulo 256) or an EOT, with retries.  `Pending` is the
// number of bytes the header announced and still missing (-1 unknown): in
// streaming mode an EOT with bytes missing is an error.
int RecvXYBlock(commport& COMM, long BlkNum, int& BlkSize, char* Buffer, char& NCGchar,
                int& EOTflag, FlTrStat& Status, long long Pending = -1);
// Waits for the line to fall quiet (unless the last read timed out; for at
// most xy::QuietLimitMs) and sends NAK.  False when Esc was pressed
// meanwhile (nothing is sent then).
bool RecvErr(commport& COMM);
