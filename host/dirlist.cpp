/*
 * Answers the file dialog's questions with POSIX directory, account and locale calls. Failure
 * comes back as false or as an empty result, without a message. The functions stand alone, except
 * that removable_media() filters what mount_points() reads, and sort_names() keeps its locale
 * between calls.
 */
#include "host/dirlist.h"

#include <dirent.h>
#include <fnmatch.h>
#include <locale.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace host {

bool read_dir(const std::string& path, std::vector<direntry>& out) {
  out.clear();
  DIR* d = opendir(path.c_str());
  if (!d) return false;
  const int fd = dirfd(d);
  while (dirent* e = readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    direntry de{n, false, false};
    unsigned char t = e->d_type;
    // Some file systems leave the type unknown, and a link must count as its target; fstatat with
    // flags 0 follows it. Entries that are neither directory nor regular file stay listed with
    // both flags false.
    if (t == DT_LNK || t == DT_UNKNOWN) {
      struct stat st;
      if (fstatat(fd, n, &st, 0) == 0)
        t = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
      else
        t = DT_UNKNOWN;  // a dangling link
    }
    de.dir = t == DT_DIR;
    de.file = t == DT_REG;
    out.push_back(std::move(de));
  }
  closedir(d);
  return true;
}

bool is_dir(const std::string& path) {
  struct stat st;
  // On a directory, X_OK asks for the right to enter it, which is separate from the right to list
  // it.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string home_dir() {
  if (const char* h = getenv("HOME"); h && *h) return h;
  if (passwd* p = getpwuid(getuid()); p && p->pw_dir) return p->pw_dir;
  return "";
}

namespace {
// Mount points from /proc/self/mounts (octal escapes undone).
std::set<std::string> mount_points() {
  std::set<std::string> m;
  std::ifstream in("/proc/self/mounts");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string dev, dir;
    if (!(ls >> dev >> dir)) continue;
    std::string plain;
    for (size_t i = 0; i < dir.size(); ++i) {
      // A space in a mount point is written \040: 0 * 64 + 4 * 8 + 0 = 32. A backslash with fewer
      // than three characters after it is copied as it stands.
      if (dir[i] == '\\' && i + 3 < dir.size()) {
        plain += char((dir[i + 1] - '0') * 64 + (dir[i + 2] - '0') * 8 + (dir[i + 3] - '0'));
        i += 3;
      } else {
        plain += dir[i];
      }
    }
    m.insert(plain);
  }
  return m;
}
}  // namespace

std::vector<std::string> removable_media() {
  std::vector<std::string> found;
  const std::set<std::string> mounts = mount_points();
  std::string user;
  if (const char* u = getenv("USER"); u && *u) user = u;
  else if (passwd* p = getpwuid(getuid()); p && p->pw_name) user = p->pw_name;
  std::vector<std::string> roots;
  if (!user.empty()) {
    roots.push_back("/media/" + user);
    roots.push_back("/run/media/" + user);
  }
  roots.push_back("/media");
  // Takes only direct children of each root: /media/cdrom matches /media, while a disk one level
  // deeper is found through the user's own root. The find keeps a mount point from being listed
  // twice.
  for (const std::string& r : roots)
    for (const std::string& m : mounts)
      if (m.size() > r.size() + 1 && m.compare(0, r.size() + 1, r + "/") == 0 &&
          m.find('/', r.size() + 1) == std::string::npos &&
          std::find(found.begin(), found.end(), m) == found.end())
        found.push_back(m);
  return found;
}

std::string current_dir() {
  std::vector<char> buf(4096);
  for (;;) {
    if (getcwd(buf.data(), buf.size())) return buf.data();
    // Only a short buffer is worth another try. It doubles from 4096 bytes, and the last attempt
    // is made with 2 MiB.
    if (errno != ERANGE || buf.size() > (1u << 20)) return "";
    buf.resize(buf.size() * 2);
  }
}

bool name_matches(const std::string& pattern, const std::string& name) {
  return fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
}

void sort_names(std::vector<std::string>& names) {
  // Made once, at the first call, from the environment's locale; "C" stands in if that cannot be
  // loaded.
  static locale_t loc = newlocale(LC_COLLATE_MASK, "", nullptr);
  if (!loc) loc = newlocale(LC_COLLATE_MASK, "C", nullptr);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const int c = strcoll_l(a.c_str(), b.c_str(), loc);
    // Names that collate as equal fall back to byte order, so the result does not depend on the
    // order they came in.
    return c != 0 ? c < 0 : a < b;
  });
}

}  // namespace host
