// The graphics library: one 640 by 480 surface of 4-bit colour indices and the
// drawing operations every widget uses, with the classic BGI names and
// argument orders.  Our own rasteriser does all the drawing; the display
// (host/display.h) only shows the surface.
#pragma once

#include <cstdint>
#include <mutex>

// ---- constants ----------------------------------------------------------
enum { grOk = 0, grNoInitGraph = -1, grNotDetected = -2, grFileNotFound = -3,
       grInvalidDriver = -4, grNoLoadMem = -5, grInvalidMode = -10, grError = -11 };
enum { DETECT = 0, VGA = 9, VGALO = 0, VGAMED = 1, VGAHI = 2 };
enum { COPY_PUT = 0, XOR_PUT = 1, OR_PUT = 2, AND_PUT = 3, NOT_PUT = 4 };
enum { LEFT_TEXT = 0, CENTER_TEXT = 1, RIGHT_TEXT = 2 };
enum { BOTTOM_TEXT = 0, TOP_TEXT = 2 };  // vertical; 1 is CENTER_TEXT
enum { EMPTY_FILL = 0, SOLID_FILL = 1 };
enum { SOLID_LINE = 0, DOTTED_LINE = 1, CENTER_LINE = 2, DASHED_LINE = 3, USERBIT_LINE = 4 };
enum { NORM_WIDTH = 1, THICK_WIDTH = 3 };
enum { HORIZ_DIR = 0, VERT_DIR = 1 };
enum { BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY, DARKGRAY, LIGHTBLUE,
       LIGHTGREEN, LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW, WHITE };

struct fillsettingstype { int pattern; int color; };
struct linesettingstype { int linestyle; unsigned upattern; int thickness; };
struct textsettingstype { int font; int direction; int charsize; int horiz; int vert; };

// ---- start and stop -----------------------------------------------------
int  registerfarbgidriver(void* driver);   // accepts the built-in driver; returns VGA
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
int  graphresult();                        // last error, then reset to grOk
const char* grapherrormsg(int errorcode);
void closegraph();
bool graphics_open();                      // between initgraph and closegraph

// ---- settings -------------------------------------------------------------
int  getmaxx();                            // 639
int  getmaxy();                            // 479
void setcolor(int color);
int  getcolor();
void setbkcolor(int color);
int  getbkcolor();
void setfillstyle(int pattern, int color);
void getfillsettings(fillsettingstype* fillinfo);
void setlinestyle(int linestyle, unsigned upattern, int thickness);
void getlinesettings(linesettingstype* lineinfo);
void settextjustify(int horiz, int vert);
void settextstyle(int font, int direction, int charsize);
void gettextsettings(textsettingstype* texttypeinfo);
int  textwidth(const char* textstring);
int  textheight(const char* textstring);

// ---- drawing --------------------------------------------------------------
void cleardevice();
void putpixel(int x, int y, int color);
int  getpixel(int x, int y);
void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
void bar(int left, int top, int right, int bottom);
void drawpoly(int numpoints, const int* polypoints);
void fillpoly(int numpoints, const int* polypoints);
void arc(int x, int y, int stangle, int endangle, int radius);
void circle(int x, int y, int radius);
void pieslice(int x, int y, int stangle, int endangle, int radius);
void outtextxy(int x, int y, const char* textstring);
// Draws one glyph of the 8 by 8 font at (x, y) as its top-left corner in
// colour fg over background bg (bg < 0: transparent).  The terminal's fast path.
void drawchar(int x, int y, unsigned char ch, int fg, int bg);

// ---- image blocks ---------------------------------------------------------
// Layout: bytes 0-1 width-1, 2-3 height-1 (little-endian), then per row four
// plane lines of ceil(width/8) bytes, planes of weight 8, 4, 2, 1.
unsigned imagesize(int left, int top, int right, int bottom);   // 65535 when too large
// The same size without the 64 KB cap, for blocks of our own.
uint32_t imagesize_full(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* bitmap);
void putimage(int left, int top, const void* bitmap, int op);

// ---- the surface, for the display and for tests ---------------------------
namespace gfx {
constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Row-major colour indices 0..15, kWidth * kHeight bytes.
const uint8_t* pixels();
// Incremented on every change of the surface; the display redraws when it moves.
uint64_t generation();
// Held by every drawing operation; the display holds it while it copies.
std::mutex& surface_mutex();
// The surface for a drawer of its own (the terminal's cell painter): the
// caller holds surface_mutex() while it writes, and the call counts as a
// change of the surface.
uint8_t* pixels_for_writing();
// The 8 by 8 font of code page 437: 8 bytes a glyph, bit 7 is the leftmost pixel.
const uint8_t* font8x8();
// The standard EGA/VGA palette as 0xRRGGBB.
extern const uint32_t kPalette[16];
// Writes the surface as a 640 by 480 RGB PNG; false on an I/O error.
bool write_png(const char* path);
}  // namespace gfx
