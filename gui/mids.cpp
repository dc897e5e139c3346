/*
 * Finds separators in item lists, counts the items and cuts pieces out as new strings.
 */
#include "gui/mids.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

#include "gui/screen.h"

int find_char2(const char* str, char fnd, int begin) {
  if (!str || begin < 0) return -1;
  const int len = int(std::strlen(str));
  for (int i = begin; i < len; ++i)
    if (str[i] == fnd) return i;
  return -1;
}

int find_char(const char* str, char fnd, int begin) {
  const int at = find_char2(str, fnd, begin);
  // Returning the length lets the last item be cut like the others: in "COM1:,COM2:" a search from
  // 6 gives 11. Null gives 0.
  return at >= 0 ? at : (str ? int(std::strlen(str)) : 0);
}

char* mids(const char* Str, int beg, int cnt) {
  const int len = Str ? int(std::strlen(Str)) : 0;
  if (beg < 0) beg = 0;
  if (beg > len) beg = len;
  if (cnt < 0) cnt = 0;
  if (cnt > len - beg) cnt = len - beg;
  char* s = new (std::nothrow) char[size_t(cnt) + 1];
  if (!s) {
    SCREEN.close();
    std::cerr << "Memory allocation error in:  char *mids(char *, int, int)." << std::endl;
    std::exit(-1);
  }
  if (cnt) std::memcpy(s, Str + beg, size_t(cnt));
  s[cnt] = '\0';
  return s;
}

int count_items(const char* list) {
  // An empty or null list still counts as one item.
  int n = 1;
  for (const char* p = list; p && *p; ++p) n += (*p == ',');
  return n;
}
