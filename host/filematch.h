// Finding files: the paths a shell wildcard pattern matches, and whether a
// path names a regular file.
#pragma once

#include <string>
#include <vector>

namespace host {

// The existing paths that `pattern` matches as a shell wildcard (*, ?,
// [...]; a backslash quotes the next character), in no particular order.
// Empty when nothing matches or the pattern cannot be read.
std::vector<std::string> glob_paths(const std::string& pattern);

// True when `path` names a regular file, following symbolic links.
bool is_regular_file(const std::string& path);

}  // namespace host
