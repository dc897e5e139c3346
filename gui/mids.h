#pragma once

// Searching and cutting the zero-terminated item lists of radio panels and
// select bars ("COM1:,COM2:,COM3:").
//
// find_char: index of the first `fnd` at or after `begin`, else strlen(str).
// find_char2: the same, but -1 when there is none.
// mids: a new string (release with delete[]) of `cnt` characters of `Str`
// from `beg`; a range reaching past the end is cut at the end.
int find_char(const char* str, char fnd, int begin);
int find_char2(const char* str, char fnd, int begin);
char* mids(const char* Str, int beg, int cnt);

// Number of items of a comma-separated list: commas + 1.
int count_items(const char* list);
