// File names of the transfers: splitting a path, joining a directory and a
// name, expanding a wildcard into the files to send, and checking a name
// that arrives over the line before a file is created from it.
#pragma once

#include <string>
#include <vector>

namespace xfer {

// True when `path` holds no directory part.
bool just_name(const std::string& path);
// What follows the last '/' of `path` (the whole text when there is none).
std::string name_part(const std::string& path);
// Everything up to and including the last '/' ("" when there is none).
std::string dir_part(const std::string& path);
// `dir` followed by `name`, with a '/' between them when `dir` is not empty
// and does not end in one.
std::string join_path(const std::string& dir, const std::string& name);

// The regular files that `pattern` names, sorted by name.  The name part may
// hold shell wildcards; "*.*" stands for every file, as "*" does.  Hidden
// files (names starting with '.') and everything that is not a regular file
// are left out.
std::vector<std::string> match_files(const std::string& pattern);

// A name from a header block, made safe to create in the download
// directory: only its last path component is kept.  False, with `out`
// empty, when that component is empty, "." or "..", or holds a control
// character (0x01-0x1F or 0x7F).
bool received_name(const std::string& raw, std::string& out);

}  // namespace xfer
