// Kermit file transfer: one file or a batch, one packet at a time, each
// acknowledged before the next.  The sender exchanges Send-Init parameters,
// sends per file a header ("F"), data ("D") and an end of file ("Z"), and
// ends the batch with "B"; the receiver answers each.
#pragma once

#include <string>

#include "comm/defaults.h"
#include "xfer/kpacket.h"

class commport;
class FlTrStat;

// "Send": asks for a name (wildcards allowed) relative to ULPath.
int SendKermit(commport& COMM, DEFAULTS& CurStat);
// The same with the name from the caller.  1 when the Send-Init exchange
// succeeded (the window tells how the files went).
int SendKermit(commport& COMM, DEFAULTS& CurStat, const std::string& name);
// One file `name` of directory `path`; 1 when the receiver took it whole.
int SendFileKerm(commport& COMM, const char* name, const char* path, int& seqnum, Parms& prms,
                 int DataB, FlTrStat& Status);
// End of the batch; 1 when acknowledged.
int SendKEOT(commport& COMM, int& seqnum, Parms& prms, int DataB);

// "Receive": every file of a batch into DLPath; 1 when the batch reached
// its end, 0 when a file failed or the user left.
int RecvKermit(commport& COMM, DEFAULTS& CurStat);
// One file into the directory `Path`: 1 when it ended with "Z", 0 on a
// failure, -1 when the user left, kBatchDone at the end of the batch.
constexpr int kBatchDone = 2;
int RecvFileKerm(commport& COMM, const char* Path, int& seqnum, Parms& prms, int DataB,
                 FlTrStat& Status);
