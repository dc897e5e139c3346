/*
 * Moves the list between memory and disk as one raw 2175-byte image, with no parsing: a load that
 * gets fewer bytes empties the text fields it would otherwise leave half filled.
 */
#include "dial/phonelist.h"

#include <cstdio>
#include <cstring>

#include "host/wholefile.h"

int PLload(List_Entry* Phone_List, const char* Filename) {
  std::size_t got = 0;
  if (std::FILE* f = std::fopen(Filename, "rb")) {
    got = std::fread(Phone_List, 1, static_cast<std::size_t>(kListBytes), f);
    std::fclose(f);
  }
  if (got == static_cast<std::size_t>(kListBytes)) return 1;
  // Term and the integers keep what they held, bytes of a short file included.
  for (int i = 0; i < kListEntries; ++i) {
    Phone_List[i].Name[0] = 0;
    Phone_List[i].Number[0] = 0;
    Phone_List[i].Baud[0] = 0;
    Phone_List[i].Parms[0] = 0;
  }
  return 0;
}

bool PLsave(const List_Entry* Phone_List, const std::string& Filename, std::string& error) {
  return host::write_whole(Filename, Phone_List, static_cast<std::size_t>(kListBytes), &error);
}

void PLblank(List_Entry& e, const char* name) {
  std::memset(&e, 0, sizeof e);
  // At most 29 characters go into the 30-byte Name, so the last zero from the memset stays as the
  // terminator.
  std::strncpy(e.Name, name, sizeof e.Name - 1);
}

int PLcount(const List_Entry* Phone_List) {
  int n = 0;
  while (n < kListEntries && Phone_List[n].Name[0]) ++n;
  return n;
}
