// libFuzzer target: the PCX and image-block loaders of bitmap on any bytes.
// Built and run by run_pcx_fuzz.sh.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "gui/bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int mode : {1, 0}) {
    bitmap b(0, 0, 3, "", 0);
    if (b.loadmem(data, size, mode)) {
      // Touch every pixel of what was accepted.
      unsigned sum = 0;
      for (int y = 0; y < b.getH(); ++y)
        for (int x = 0; x < b.getW(); ++x) sum += unsigned(b.get_imgpxl(x, y));
      if (sum == 0xFFFFFFFFu) return 1;
    }
  }
  return 0;
}
