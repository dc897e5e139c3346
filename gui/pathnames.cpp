/*
 * Splits and tidies path strings, resolves a typed name against the directory shown, and converts
 * names between UTF-8 and code page 437. FNmerge cuts the name in two, runs the directory half
 * through normal_dir and replaces the caller's path only when the result is a directory. For
 * editing, shown_name makes the text to draw, and edited_name compares against that text before it
 * falls back on typed_name.
 */
#include "gui/pathnames.h"

#include <vector>

#include "host/dirlist.h"
#include "host/keytrans.h"

std::string get_path(const std::string& pathname) {
  const size_t slash = pathname.rfind('/');
  return slash == std::string::npos ? "" : pathname.substr(0, slash + 1);
}

std::string get_fname(const std::string& pathname) {
  const size_t slash = pathname.rfind('/');
  return slash == std::string::npos ? pathname : pathname.substr(slash + 1);
}

int just_fname(const std::string& pathname) { return pathname.find('/') == std::string::npos; }

std::string normal_dir(const std::string& dir) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= dir.size()) {
    size_t j = dir.find('/', i);
    if (j == std::string::npos) j = dir.size();
    const std::string p = dir.substr(i, j - i);
    if (p == "..") {
      // At the root there is nothing to drop, so "/../a" gives "/a/".
      if (!parts.empty()) parts.pop_back();
    } else if (!p.empty() && p != ".") {
      parts.push_back(p);
    }
    i = j + 1;
  }
  std::string out = "/";
  for (const std::string& p : parts) out += p + "/";
  return out;
}

namespace {
bool wild(const std::string& s) { return s.find_first_of("*?[") != std::string::npos; }
}  // namespace

void FNmerge(std::string& path, std::string& fname) {
  std::string name = fname;
  if (name == "~" || name.compare(0, 2, "~/") == 0) {
    const std::string home = host::home_dir();
    // A lone "~" leaves nothing after the slash, so home becomes the directory part and the bare
    // name is empty.
    if (!home.empty()) name = home + "/" + name.substr(name.size() > 1 ? 2 : 1);
  }
  const std::string dir = get_path(name);
  std::string bare = get_fname(name);
  std::string target = path;
  // With path "/a/b/" and name "../c.txt", "/a/b/../" becomes "/a/".
  if (!dir.empty()) target = normal_dir(dir[0] == '/' ? dir : path + dir);
  if (!bare.empty() && !wild(bare) && host::is_dir(target + bare)) {
    target = normal_dir(target + bare);
    bare.clear();
  }
  if (host::is_dir(target)) path = target;
  fname = bare;
}

std::string shown_name(const std::string& utf8) {
  constexpr char kMark = char(0xA8);
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += char(c);
      ++i;
      continue;
    }
    // Sequence length from the lead byte; a stray continuation byte, 0xC0 or 0xC1 gives 0 and ends
    // as the mark.
    const int n = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    char32_t cp = n == 4 ? c & 0x07 : n == 3 ? c & 0x0F : c & 0x1F;
    bool ok = n > 0 && i + size_t(n) <= utf8.size();
    for (int k = 1; ok && k < n; ++k) {
      const unsigned char b = static_cast<unsigned char>(utf8[i + size_t(k)]);
      ok = (b & 0xC0) == 0x80;
      // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xE9.
      cp = (cp << 6) | (b & 0x3F);
    }
    const int code = ok ? host::cp437_of(cp) : 0;
    out += code >= 0x80 ? char(code) : kMark;
    // After a bad sequence only one byte is skipped, so a valid character right behind it is still
    // read.
    i += ok ? size_t(n) : 1;
  }
  return out;
}

std::string typed_name(const std::string& cp437) {
  std::string out;
  for (char ch : cp437) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80)
      out += ch;
    else
      host::append_utf8(host::unicode_of_cp437(c), &out);
  }
  return out;
}

std::string edited_name(const std::string& before, const std::string& text) {
  return text == shown_name(before) ? before : typed_name(text);
}
