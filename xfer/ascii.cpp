#include "xfer/ascii.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "comm/commport.h"
#include "gui/keyboard.h"
#include "host/events.h"
#include "host/wholefile.h"
#include "term/notice.h"
#include "term/textplane.h"
#include "xfer/filenames.h"
#include "xfer/xysend.h"

namespace {

constexpr char CR = 13;
constexpr char LF = 10;
constexpr int ESC = 27;
// Longest sleep of an idle capture; a key or a byte wakes it at once.
constexpr int kIdleWaitMs = 1000;

// True when the user ended the transfer: Esc (other keys are dropped), or
// the program is asked to end.
bool stop_asked() {
  if (host::exit_requested(nullptr)) return true;
  while (keyhit())
    if (getkey() == ESC) return true;
  return false;
}

std::string lower_reason(int err) {
  std::string r = std::strerror(err);
  if (!r.empty() && r[0] >= 'A' && r[0] <= 'Z' && !(r.size() > 1 && r[1] >= 'A' && r[1] <= 'Z'))
    r[0] = static_cast<char>(r[0] - 'A' + 'a');
  return r;
}

std::string full_path(const char (&dir)[kPathSize], const std::string& name) {
  return xfer::just_name(name) ? xfer::join_path(path_field(dir), name) : name;
}

// One received byte to the window.
void take_received(commport& COMM, textplane& W, int ILft) {
  char c = 0;
  COMM >> c;
  if (COMM.TimeOut) return;
  W << c;
  if (c == CR && ILft) W << LF;
}

// What has arrived, up to kRunMax bytes: into the capture and, as one run,
// to the window.  False when the capture could not take it.
constexpr int kRunMax = 16384;
bool capture_run(commport& COMM, textplane& W, int ILft, host::wholefile& cap) {
  std::string run;
  while (run.size() < kRunMax && !COMM.bufferempty()) {
    char c = 0;
    COMM >> c;
    if (COMM.TimeOut) break;
    run += c;
    if (c == CR && ILft) run += LF;
  }
  W.write(run.data(), run.size());
  return cap.write(run.data(), run.size());
}

}  // namespace

int type_file(commport& COMM, textplane& Wind, DEFAULTS& CurStat, const std::string& name) {
  std::string path = full_path(CurStat.ULPath, name);
  std::FILE* in = name.empty() ? nullptr : std::fopen(path.c_str(), "rb");
  if (!in) {
    notice(Wind, "Cannot send " + (name.empty() ? std::string("a file without a name")
                                                 : path + ": " + lower_reason(errno)));
    return 0;
  }
  int result = 1;
  int c;
  long long sent = 0;
  while ((c = std::fgetc(in)) != EOF) {
    if (stop_asked()) {
      result = 0;
      break;
    }
    char ch = static_cast<char>(c);
    COMM << ch;
    if (ch == CR && CurStat.OLft) COMM << LF;
    if (COMM.TimeOut) {
      // The line stopped taking bytes: say so rather than dropping the rest.
      notice(Wind, "Sending " + path + " stopped after " + std::to_string(sent) +
                       " bytes: the line does not take any more");
      result = 0;
      break;
    }
    ++sent;
    if (CurStat.Duplex) Wind << ch;
    if (!COMM.bufferempty()) take_received(COMM, Wind, CurStat.ILft);
  }
  if (result && std::ferror(in)) {
    notice(Wind, "Sending " + path + " stopped: " + lower_reason(errno));
    result = 0;
  }
  std::fclose(in);
  return result;
}

int receive_text(commport& COMM, textplane& MainWind, DEFAULTS& CurStat, const std::string& name) {
  std::string path = full_path(CurStat.DLPath, name);
  // The name is the user's own choice, so it may replace a file; the
  // capture is written whole and takes the name when it ends.
  host::wholefile cap;
  if (name.empty() || !cap.open(path)) {
    notice(MainWind, "Cannot capture to " +
                         (name.empty() ? std::string("a file without a name")
                                       : path + ": " + cap.why()));
    return 0;
  }
  bool ok = true;
  for (;;) {
    uint64_t seen = host::activity();
    if (stop_asked()) break;
    if (COMM.bufferempty()) {
      host::wait_activity(seen, kIdleWaitMs);
      continue;
    }
    ok = capture_run(COMM, MainWind, CurStat.ILft, cap);
    if (!ok) break;
  }
  if (!ok) {
    notice(MainWind, "Capture to " + path + " stopped: " + cap.why() + "; nothing was stored");
    cap.abort();
    return 0;
  }
  if (!cap.commit()) {
    notice(MainWind, "Capture to " + path + " not stored: " + cap.why());
    return 0;
  }
  return 1;
}

void type_file(commport& COMM, textplane& Wind, DEFAULTS& CurStat) {
  std::string name;
  if (ask_filename("Send what file?", name)) type_file(COMM, Wind, CurStat, name);
}

void receive_text(commport& COMM, textplane& MainWind, DEFAULTS& CurStat) {
  std::string name;
  if (ask_filename("Save to what file?", name)) receive_text(COMM, MainWind, CurStat, name);
}
