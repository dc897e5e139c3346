// Starting VyxTerm as a child process for the benchmarks, knowing when its
// start-up is over, and reading how much processor time it has used.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

struct Child {
  pid_t pid = -1;
  std::string ready_fifo;   // written once by the line's program when the main loop answered it
  std::string dir;          // working directory of the run (removed by stop)
};

// The vyxterm program of this build.
std::string vyxterm_path();

// Starts vyxterm in a fresh directory with `args`; `env` adds variables
// ("NAME=value", or "NAME=" to remove one).  The line's command gets the
// fifo's path in $READY.
Child start_vyxterm(const std::vector<std::string>& args, const std::vector<std::string>& env);
// Waits (sleeping) until the child's line program reported, or the limit.
bool wait_ready(const Child& c, int limit_ms);
// Processor time used so far by all threads of the process, in seconds.
double cpu_seconds(pid_t pid);
double wall_seconds();
void stop(Child& c);

// Starts Xvfb on a free display number when there is no DISPLAY and Xvfb is
// installed; returns its pid (or -1) and sets `display`.
pid_t start_xvfb(std::string& display);
void stop_pid(pid_t pid);

}  // namespace bench
