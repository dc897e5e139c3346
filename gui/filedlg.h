#pragma once

#include <cstddef>
#include <string>

// The file selection dialogs.
//
// Get_Filename asks for a file name with `Prompt` over a field holding
// `Filename`, with Done, Quit and Browse.  1 for Done (Filename holds the
// name typed or browsed), 0 for Quit or Esc (Filename as it was edited).
// The name is a path of up to kPathMax - 1 bytes.
//
// browse lists the files matching a mask and the directories of the current
// directory and lets the user move about and pick one.  It returns the
// chosen path (the directory shown followed by the name), or null for Quit
// or Esc; the pointer stays valid until the next call.  The process's current
// directory is never changed.
constexpr size_t kPathMax = 4096;
constexpr size_t kNameMax = 255;  // bytes of the file-name field

int Get_Filename(std::string& Filename, const char* Prompt);
// The same for a caller's buffer of `size` bytes.
int Get_Filename(char* Filename, size_t size, const char* Prompt);
const char* browse();
