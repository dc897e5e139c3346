// The status window of one transfer: heading, file name, packet number, try
// count, status text and a progress bar, on a raised grey panel that saves
// and restores the screen beneath.
#pragma once

#include <string>
#include <vector>

class panel;

class FlTrStat {
 public:
  FlTrStat(int x, int y, const char* Hdg, const char* nm);
  ~FlTrStat();
  FlTrStat(const FlTrStat&) = delete;
  FlTrStat& operator=(const FlTrStat&) = delete;

  void show();
  void hide();
  int is_shown() { return Shown; }
  void setname(const char* Nm);
  void setpknum(int Pkt);
  void settry(int Try);
  void setpcnt(int pcnt);
  void setstat(const char* Stat);

  int getpknum() const { return pkt; }
  int gettry() const { return tries; }
  int getpcnt() const { return percent; }
  const char* getname() const { return Name; }
  const char* getstat() const { return status; }
  const char* getheading() const { return Heading; }

  // The status texts shown by every window of this run, oldest first, a
  // text repeated at once kept once; at most the last 256.
  static std::vector<std::string>& trail();

 private:
  void drawscale();
  void drawbar();
  // Stores a count (at least 0) and repaints its field at (x, y) when shown.
  void setcount(int& field, int v, panel* p, int x, int y);

  int X, Y;
  int Shown;
  int pkt;
  int tries;
  int percent;
  char Name[30];
  char status[30];
  char Heading[30];
  panel* BkPanel;
  panel* NmPanel;
  panel* PktPanel;
  panel* TryPanel;
  panel* SttPanel;
  panel* PckPanel;
};

// Ends a file's transfer in its window: the status text (none when null), the
// rising tone (tone > 0) or the falling one (tone < 0), a pause, the window
// hidden; returns `result`.
int endxfer(FlTrStat& Status, const char* text, int tone, unsigned pause_ms, int result);
