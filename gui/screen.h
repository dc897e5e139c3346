#pragma once

// Opens the 640 by 480, 16-colour graphics mode and closes it again.
class screen {
 public:
  explicit screen(int mode);
  ~screen();
  void init(int mode);
  void close();

 private:
  void open(int mode);  // registers the driver and opens graphics

  int gdriver = 9;
  int gmode = 2;
};

extern screen SCREEN;
