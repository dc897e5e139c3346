#pragma once

#include <string>
#include <vector>

// The two lists of the file dialog, read from one directory.  Every entry
// is listed; names starting with "." are hidden; both lists are in the
// order ls gives.

// The regular files of directory `dir` (ending in "/") whose names match
// `mask`, a shell pattern; "*.*" matches every name.
extern std::vector<std::string> FileList;
const std::vector<std::string>& getfiles(const std::string& dir, const std::string& mask, int& Num);

// The directory list: ".." (except at "/"), the subdirectories, then the
// places a user starts from: "/", the home directory and mounted removable
// media.  `label` is what the list shows, `target` the directory it opens.
struct dirslot {
  std::string label;
  std::string target;
  bool place;
};
extern std::vector<dirslot> DirList;
const std::vector<dirslot>& getdirs(const std::string& dir, int& Num);
