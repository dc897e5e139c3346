// Opens COM1 on the line given as the argument and prints "open" or the
// reason the open failed; the tests run it as another user.
#include <cstdio>

#include "comm/commport.h"
#include "comm/portlines.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  set_port_line(1, argv[1]);
  commport p(1, 9600, 0, 8, 1);
  std::printf("%s\n", p.Active ? "open" : p.lasterror().c_str());
  return p.Active ? 0 : 1;
}
