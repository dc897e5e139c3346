// One lock around SDL's (de)initialisation, which the window thread and the
// speaker may reach at the same time.  Host-internal.
#pragma once

#include <mutex>

namespace host {
inline std::mutex& sdl_lock() {
  static std::mutex m;
  return m;
}
}  // namespace host
