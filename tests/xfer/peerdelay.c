/* Preloaded into a peer program of the tests: before the peer changes or
   flushes its terminal (which on a pseudo-terminal throws away what it
   wrote and we have not read yet, such as its last acknowledgement), give
   the reader a moment to take those bytes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <termios.h>
#include <time.h>

static void settle(void) {
  struct timespec t = {0, 100 * 1000 * 1000};
  nanosleep(&t, 0);
}

int tcflush(int fd, int queue) {
  static int (*real)(int, int);
  if (!real) real = (int (*)(int, int))dlsym(RTLD_NEXT, "tcflush");
  if (queue != TCIFLUSH) settle();
  return real(fd, queue);
}

int tcsetattr(int fd, int action, const struct termios* t) {
  static int (*real)(int, int, const struct termios*);
  if (!real) real = (int (*)(int, int, const struct termios*))dlsym(RTLD_NEXT, "tcsetattr");
  if (action == TCSAFLUSH) {
    settle();
    action = TCSADRAIN;
  }
  return real(fd, action, t);
}
