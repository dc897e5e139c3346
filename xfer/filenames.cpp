/*
 * Splits and joins paths at '/', then uses that split to expand a send pattern into regular files
 * and to reduce a received name to its last component.
 */
#include "xfer/filenames.h"

#include <algorithm>

#include "host/filematch.h"

namespace xfer {

bool just_name(const std::string& path) { return path.find('/') == std::string::npos; }

std::string name_part(const std::string& path) {
  std::string::size_type s = path.rfind('/');
  return s == std::string::npos ? path : path.substr(s + 1);
}

std::string dir_part(const std::string& path) {
  std::string::size_type s = path.rfind('/');
  // Keeping the slash makes dir_part + name_part equal the input: "a/b" gives "a/" and "b".
  return s == std::string::npos ? std::string() : path.substr(0, s + 1);
}

std::string join_path(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::vector<std::string> match_files(const std::string& pattern) {
  std::vector<std::string> out;
  std::string dir = dir_part(pattern);
  std::string name = name_part(pattern);
  if (name.empty()) return out;
  // As a glob, "*.*" would miss names without a dot, such as README.
  if (name == "*.*") name.erase(1);  // "*.*" is every name, as "*"
  // The directory part is taken literally; only the name may hold wildcards.
  std::string esc;
  for (char c : dir) {
    // The backslash makes the glob match these literally: "a[1]/" becomes "a\[1]/".
    if (c == '*' || c == '?' || c == '[' || c == '\\') esc += '\\';
    esc += c;
  }
  for (const std::string& p : host::glob_paths(esc + name)) {
    std::string n = name_part(p);
    if (n.empty() || n[0] == '.') continue;
    if (!host::is_regular_file(p)) continue;
    out.push_back(p);
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool received_name(const std::string& raw, std::string& out) {
  // Cleared before `raw` is read, so the two must be different strings.
  out.clear();
  std::string n = name_part(raw);
  if (n.empty() || n == "." || n == "..") return false;
  // Unsigned, because as negative signed chars bytes from 0x80 up would count as below 0x20.
  for (unsigned char c : n)
    if (c < 0x20 || c == 0x7F) return false;
  out = n;
  return true;
}

}  // namespace xfer
