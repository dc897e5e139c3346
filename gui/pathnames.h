#pragma once

#include <string>

// File names as the file dialog handles them: POSIX paths, "/" between
// directories, names kept whole and with their case.
//
// get_path: the directory part of `pathname`, up to and including its last
// "/" ("" when it has none).  get_fname: what follows the last "/".
// just_fname: 1 when `pathname` has no directory part, else 0.
std::string get_path(const std::string& pathname);
std::string get_fname(const std::string& pathname);
int just_fname(const std::string& pathname);

// Resolves a name typed or picked by the user against the directory shown.
// `path` is an absolute directory ending in "/"; `fname` may carry a
// directory of its own, absolute, relative to `path` ("../", "sub/*.txt"),
// or under the home directory ("~/").  When that directory exists `path`
// becomes it (".." and "." resolved here, the process's current directory
// is never changed); otherwise `path` stays.  `fname` becomes the bare name.
// A bare name that is itself a directory is entered, leaving fname empty.
void FNmerge(std::string& path, std::string& fname);

// An absolute path with "." and ".." taken out and one "/" at its end.
std::string normal_dir(const std::string& dir);

// File names are UTF-8 bytes; the screen's font is code page 437.
// shown_name: a name as the dialog draws it (a character the font lacks,
// or a byte that is not UTF-8, becomes the font's replacement mark).
// typed_name: a name typed in the font's codes, as UTF-8.
std::string shown_name(const std::string& utf8);
std::string typed_name(const std::string& cp437);
// What a field that showed shown_name(before) and now holds `text` means:
// `before` itself while the text is unchanged (so that names the font
// cannot show survive), else typed_name(text).
std::string edited_name(const std::string& before, const std::string& text);
