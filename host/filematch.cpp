/*
 * Both calls query the file system directly; glob_paths copies the matches out before globfree
 * releases them, and any glob() failure leaves the list empty.
 */
#include "host/filematch.h"

#include <glob.h>
#include <sys/stat.h>

namespace host {

std::vector<std::string> glob_paths(const std::string& pattern) {
  std::vector<std::string> out;
  glob_t g{};
  if (glob(pattern.c_str(), GLOB_NOSORT, nullptr, &g) == 0) {
    for (size_t i = 0; i < g.gl_pathc; ++i) out.emplace_back(g.gl_pathv[i]);
  }
  globfree(&g);
  return out;
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace host
