/*
 * Fills two shared lists from a directory read through the host layer. Each function clears and
 * rebuilds its own list and returns a reference to it, so an earlier result changes with the next
 * call.
 */
#include "gui/dirlists.h"

#include "gui/pathnames.h"
#include "host/dirlist.h"

std::vector<std::string> FileList;
std::vector<dirslot> DirList;

const std::vector<std::string>& getfiles(const std::string& dir, const std::string& mask, int& Num) {
  FileList.clear();
  std::vector<host::direntry> all;
  host::read_dir(dir, all);  // an unreadable directory lists nothing
  const bool every = mask == "*.*" || mask.empty();
  for (const host::direntry& e : all)
    if (e.file && e.name[0] != '.' && (every || host::name_matches(mask, e.name)))
      FileList.push_back(e.name);
  host::sort_names(FileList);
  Num = int(FileList.size());
  return FileList;
}

const std::vector<dirslot>& getdirs(const std::string& dir, int& Num) {
  DirList.clear();
  // The root has no parent entry; elsewhere ".." is appended directly, which is why dir must end
  // in "/".
  if (dir != "/") DirList.push_back({"..", normal_dir(dir + ".."), false});
  std::vector<host::direntry> all;
  host::read_dir(dir, all);
  std::vector<std::string> subs;
  for (const host::direntry& e : all)
    if (e.dir && e.name[0] != '.') subs.push_back(e.name);
  host::sort_names(subs);
  // In "/usr/" the subdirectory "lib" gets the target "/usr/lib/", again with the closing slash.
  for (const std::string& s : subs) DirList.push_back({s, dir + s + "/", false});
  DirList.push_back({"[/]", "/", true});
  const std::string home = host::home_dir();
  if (!home.empty()) DirList.push_back({"[Home]", normal_dir(home), true});
  for (const std::string& m : host::removable_media())
    DirList.push_back({std::string("[").append(get_fname(m)).append("]"), normal_dir(m), true});
  Num = int(DirList.size());
  return DirList;
}
