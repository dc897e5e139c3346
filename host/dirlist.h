// The file system as the file dialog sees it: the entries of one directory,
// the places a user starts from, name patterns and the ls order of names.
#pragma once

#include <string>
#include <vector>

namespace host {

struct direntry {
  std::string name;
  bool dir;   // a directory, or a link to one
  bool file;  // a regular file, or a link to one
};

// The entries of directory `path`, without "." and "..", in no particular
// order.  False (and nothing) when it cannot be read.
bool read_dir(const std::string& path, std::vector<direntry>& out);
// True when `path` names a directory (following links) that can be entered.
bool is_dir(const std::string& path);
// The user's home directory ($HOME, else the password entry), "" if none.
std::string home_dir();
// Mount points of removable media: the directories under /media/$USER,
// /run/media/$USER and /media that something is mounted on.
std::vector<std::string> removable_media();
// The current directory of the process, "" when it cannot be had.
std::string current_dir();
// Shell pattern matching of one name (no special meaning for "/" or ".").
bool name_matches(const std::string& pattern, const std::string& name);
// Sorts names as ls does: by the collation of the user's locale.
void sort_names(std::vector<std::string>& names);

}  // namespace host
