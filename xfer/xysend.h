// Xmodem, Xmodem-1k, Ymodem and Ymodem-G: the sending side, and the control
// characters and block format the whole family shares.
//
// A block is SOH (128 data bytes) or STX (1024), the block number modulo
// 256, its complement, the data, then the check: one byte of arithmetic sum
// (checksum mode) or the CRC-16 high byte first (CRC and streaming modes).
// The receiver's start character picks the mode: NAK checksums, "C" CRC,
// "G" CRC without acknowledgements.
#pragma once

#include <cstdint>
#include <string>

#include "comm/defaults.h"

class commport;
class FlTrStat;

namespace xy {
constexpr char SOH = 0x01;
constexpr char STX = 0x02;
constexpr char EOT = 0x04;
constexpr char ACK = 0x06;
constexpr char BS = 0x08;
constexpr char NAK = 0x15;
constexpr char CAN = 0x18;
constexpr char SUB = 0x1A;

// True when a key was waiting and it was Esc (any other key is dropped), or
// when the program is asked to end.
bool esc_pressed();
// Reads and drops every waiting key.
void drop_keys();

// The longest a side reads and drops bytes waiting for the line to fall
// quiet: noise that never stops ends the wait, so that the transfer's
// attempts run out instead of the wait going on for ever.
constexpr unsigned QuietLimitMs = 2000;
// Reads and drops what arrives until the line has been quiet for one port
// time-out, for at most limit_ms.  1 quiet, 0 the limit passed with bytes
// still coming, -1 Esc was pressed.
int until_quiet(commport& COMM, unsigned limit_ms = QuietLimitMs);

// The port's time-out in milliseconds.
uint32_t port_timeout_ms(const commport& COMM);
// When what was handed to the port can have crossed the line (the
// millisecond clock of millis()): never earlier than now.  An Esc pressed
// while it waits is kept for the next esc_pressed().
uint32_t crossed(commport& COMM);
// Waits until a byte of answer has come, until `deadline` on that clock,
// and leaves it in the port: 1 when one waits, -1 when none came, -2 when
// Esc was pressed meanwhile.
int ready_by(commport& COMM, uint32_t deadline);
// One byte of answer, waiting until `deadline` on that clock: the byte,
// -1 when none came, -2 when Esc was pressed meanwhile.
int answer_by(commport& COMM, uint32_t deadline);
// Keeps an Esc seen inside a wait, so that the next esc_pressed() is true.
void keep_esc();
// While streaming: reads what the receiver sent without waiting; true once
// two CAN in a row have come (counted across calls within one file).
bool cancel_seen(commport& COMM);
}  // namespace xy

// A dialog of the caller's own that asks for a file name in place of the
// file dialog (Get_Filename): fills `name` (at least 81 bytes) and returns
// 1 for Done, 0 for Quit.  Null: the file dialog asks.
using FilenameDialog = int (*)(char* name, const char* prompt);
void set_filename_dialog(FilenameDialog dlg);
FilenameDialog filename_dialog();
// Asks for a file name with `prompt`.  True, with the name, when the user
// chose Done with a name in the field; Quit, Esc or an empty field cancel.
bool ask_filename(const char* prompt, std::string& name);

// "Xmodem" (type 0) or "Xmodem-1k" (type 1): asks for the file.
void SendX(commport& COMM, int type, DEFAULTS& CurStat);
// The same for a name given by the caller (a bare name is looked for in
// ULPath).  1 when the file was sent and acknowledged.
int SendX(commport& COMM, int type, DEFAULTS& CurStat, const std::string& name);

// "Ymodem" and "Ymodem-G": asks for a name that may hold wildcards.
void SendY(commport& COMM, DEFAULTS& CurStat);
// The batch of every regular file that `name` matches (relative to ULPath
// when it holds no directory).  1 when every file and the end of the batch
// were acknowledged; 0 when anything failed or nothing matched.
int SendY(commport& COMM, DEFAULTS& CurStat, const std::string& name);

// One file, or with an empty name in batch mode the end-of-batch header.
int SendFileXY(commport& COMM, const char* filename, const char* DefPath, int BlkType, int Batch);
// Waits for the receiver's start character: NAK, 'c' or 'g' in NCGchar.
int SendXYStart(commport& COMM, char& NCGchar);
// One block with its retries; 1 when accepted (or sent, when streaming).
int SendXYBlock(commport& COMM, long PckNum, int PckSize, const char* Buffer, char NCGchar,
                FlTrStat& Status);
int SendEOT(commport& COMM);
// Six CAN and six BS.
int SendXYCAN(commport& COMM);
