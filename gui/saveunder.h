// saveunder: the pixels of one screen rectangle, saved so that whatever is
// drawn over them (a widget, a dialog, a pull-down menu, a hidden window) can
// be taken away again and leave the screen as it was.
//
// Where the pixels go.  By default in expanded memory, one 16 KB page per
// horizontal strip of the rectangle (strip_height rows each, the last strip
// shorter), when a manager is there, enough pages are free and the allocation
// succeeds; otherwise in one block on the heap, sized without the 64 KB cap
// of a classic image block, so that even a whole screen is kept.  A saveunder
// built with `heap_only` always takes the heap block.
//
// Use:
//
//   saveunder under(x1, y1, x2, y2);      // saves now (corners inclusive)
//   ... draw the dialog over the rectangle ...
//   under.restore();                      // puts the pixels back, frees them
//
// or keep one as a member, save(x1, y1, x2, y2) before drawing and
// restore() when taking the drawing away.  save() on a saveunder that still
// holds pixels frees them first (nothing is drawn).  The destructor, and
// release(), free the pixels without drawing them: restore before destroying
// when the screen should be put back.  Both save() and restore() hide the
// mouse pointer while they touch the screen.
//
// Running out of memory for the pixels (a heap block that cannot be had, or
// an expanded-memory page that cannot be mapped) is fatal, as everywhere in
// the toolkit: graphics are closed, the message given at construction is
// written to standard error and the program ends with the given status.
// Too few expanded-memory pages is not a failure: the heap is used instead.
//
// Not copyable; one object owns its pixels.  Foreground thread only.
#pragma once

#include <cstdint>

class saveunder {
 public:
  enum store { ems_or_heap, heap_only };

  static constexpr const char* kDefaultFailure = "Error allocating memory for background.";

  // Holds nothing yet.
  explicit saveunder(store where = ems_or_heap, const char* failure = kDefaultFailure,
                     int status = 1);
  // Saves the rectangle (x1, y1) to (x2, y2) at once.
  saveunder(int x1, int y1, int x2, int y2, store where = ems_or_heap,
            const char* failure = kDefaultFailure, int status = 1);
  ~saveunder();
  saveunder(const saveunder&) = delete;
  saveunder& operator=(const saveunder&) = delete;

  // Saves the rectangle from column x1 to x2 and row y1 to y2 (inclusive);
  // an empty rectangle (x2 < x1 or y2 < y1) saves nothing.
  void save(int x1, int y1, int x2, int y2);
  // Puts the saved pixels back where they came from and frees them; does
  // nothing when nothing is saved.  An expanded-memory strip whose page
  // cannot be mapped is skipped.
  void restore();
  // Frees the saved pixels without drawing.
  void release();

  bool saved() const { return Image != nullptr; }
  // Expanded-memory pages (strips) of the last save; 0 when it went to the
  // heap.  Kept after restore() and release() until the next save().
  int pages() const { return Pages; }
  // Expanded-memory handle while strips are held, else 0.
  int handle() const { return Handle; }

  // Rows of one strip of a rectangle `w` pixels wide: 16376 / w, and never
  // more than fit one page as an image (4 header bytes, then four plane
  // lines of ceil(w/8) bytes a row).  0 when w <= 0, or when not even one
  // row fits (then the heap is used).
  static int strip_height(int w);

 private:
  [[noreturn]] void fail() const;

  store Where;
  const char* Failure;
  int Status;
  int X = 0, Y = 0;              // where the pixels came from
  int Strip = 0;                 // rows per strip when in expanded memory
  uint8_t* Image = nullptr;      // the heap block, or the page mapped last
  int Handle = 0;
  int Pages = 0;
};
