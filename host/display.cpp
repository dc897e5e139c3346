// The window: a thread of its own runs SDL entirely (window, event pump,
// presenting), so the program never waits on it.  It sleeps in
// SDL_WaitEventTimeout and presents at most once a refresh, only when the
// surface or the pointer changed, and then only the part that changed.
#include "host/display.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/events.h"
#include "host/fitscale.h"
#include "host/graphics.h"
#include "host/input.h"
#include "host/keytrans.h"
#include "host/overlay.h"
#include "host/sdlkeys.h"
#include "host/sdllock.h"

namespace host {
namespace {

constexpr int kFrameMs = 16;   // the frame time when the display does not say
// A button released before the program has looked at the mouse since it was
// pressed (a quick click, a tap on a touchpad) stays down until the program
// has seen it, for at most this long, so that a polling loop sees the click.
constexpr int kHoldReleaseMs = 500;

// Never destroyed: when the process ends from the window thread (below,
// display_stop) the thread is still joinable, and destroying it would abort.
std::thread& g_thread = *new std::thread;
std::atomic<bool> g_stop{false};
std::atomic<bool> g_open{false};
std::atomic<unsigned long> g_frames{0};
bool g_running = false;   // g_thread is joinable; program thread only
thread_local bool t_window_thread = false;

// The title, set by the program, shown by the window thread.
std::mutex g_title_mutex;
std::string g_title = "VyxTerm";
std::atomic<uint64_t> g_title_serial{1};
std::string current_title() {
  std::lock_guard<std::mutex> lk(g_title_mutex);
  return g_title;
}
uint64_t title_serial() { return g_title_serial.load(); }

// The clipboard's text as a paste (window thread: the clipboard is SDL's).
void paste_clipboard() {
  if (!SDL_HasClipboardText()) return;
  char* t = SDL_GetClipboardText();
  if (t) {
    push_paste(t);
    SDL_free(t);
  }
}

class Window {
 public:
  Window(int scale, bool allow_dummy)
      : scale_(scale < 1 ? 1 : (scale > 8 ? 8 : scale)), allow_dummy_(allow_dummy) {}

  bool open() {
    std::lock_guard<std::mutex> lk(sdl_lock());
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window's own framebuffer takes just the changed box; the
    // accelerated one would redraw the whole window through a renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* drv = SDL_GetCurrentVideoDriver();
    std::string name = drv ? drv : "";
    if ((name == "dummy" || name == "offscreen") && !allow_dummy_) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return false;
    }
    // A scale whose window does not fit on the desktop is lowered until it does.
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
      while (scale_ > 1 && (gfx::kWidth * scale_ > usable.w || gfx::kHeight * scale_ > usable.h))
        --scale_;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.refresh_rate >= 20)
      frame_ms_ = 1000 / mode.refresh_rate;
    win_ = SDL_CreateWindow(current_title().c_str(), SDL_WINDOWPOS_CENTERED,
                            SDL_WINDOWPOS_CENTERED, gfx::kWidth * scale_, gfx::kHeight * scale_,
                            SDL_WINDOW_RESIZABLE);
    if (!win_ || !SDL_GetWindowSurface(win_)) {
      close_locked();
      return false;
    }
    SDL_SetWindowMinimumSize(win_, gfx::kWidth / 4, gfx::kHeight / 4);
    relayout();
    title_seen_ = title_serial();
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    return true;
  }

  void close() {
    std::lock_guard<std::mutex> lk(sdl_lock());
    close_locked();
  }

  void run() {
    const size_t n = static_cast<size_t>(gfx::kWidth) * gfx::kHeight;
    raw_.resize(n);
    cur_.resize(n);
    prev_.assign(n, 0);
    const auto frame = std::chrono::milliseconds(frame_ms_);
    auto last = std::chrono::steady_clock::now() - frame;
    while (!g_stop.load()) {
      if (held_) {
        // Later events wait behind the held release, keeping their order.
        if (mouse_reads() != held_reads_ || std::chrono::steady_clock::now() >= held_until_)
          release_held();
        else
          wait_mouse_read(held_reads_, frame_ms_);
      } else {
        SDL_Event ev;
        if (SDL_WaitEventTimeout(&ev, frame_ms_)) {
          handle(ev);
          while (!held_ && SDL_PollEvent(&ev)) handle(ev);
          settle_right_alt();   // no text came with it: it was Alt
        }
      }
      if (g_stop.load()) break;
      uint64_t w = warp_serial();
      if (w != warp_seen_) {
        warp_seen_ = w;
        PointerState ps = pointer_state();   // not a read by the program
        int wx, wy;
        surface_to_window(fit_, gfx::kWidth, gfx::kHeight, ps.x, ps.y, &wx, &wy);
        SDL_WarpMouseInWindow(win_, wx, wy);
      }
      apply_title();
      uint64_t g = gfx::generation(), p = pointer_serial();
      if (g == gen_seen_ && p == ptr_seen_ && !dirty_) continue;
      auto now = std::chrono::steady_clock::now();
      if (now - last < frame) continue;
      gen_seen_ = g;
      ptr_seen_ = p;
      last = now;
      present(dirty_);
      dirty_ = false;
    }
  }

 private:
  void close_locked() {
    if (win_) SDL_DestroyWindow(win_);
    win_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }

  // Takes the window's size again: the picture's place, the scaling taps,
  // and black margins around it; the next frame is drawn whole.
  void relayout() {
    SDL_Surface* surf = SDL_GetWindowSurface(win_);
    if (!surf) return;
    fit_ = fit_picture(gfx::kWidth, gfx::kHeight, surf->w, surf->h);
    if (!fit_.whole) {
      xt_ = axis_taps(gfx::kWidth, fit_.pic_w);
      yt_ = axis_taps(gfx::kHeight, fit_.pic_h);
    }
    if (SDL_MUSTLOCK(surf)) SDL_LockSurface(surf);
    SDL_FillRect(surf, nullptr, SDL_MapRGB(surf->format, 0, 0, 0));
    if (SDL_MUSTLOCK(surf)) SDL_UnlockSurface(surf);
    // Shown with the next frame, which is drawn whole: updating the window
    // here, before it is mapped, holds up the first input events.
    cleared_ = true;
    dirty_ = true;
  }

  // Shows what changed since the last frame (everything when `full`): only
  // that box is converted, scaled and sent to the window.
  void present(bool full) {
    {
      std::lock_guard<std::mutex> lk(gfx::surface_mutex());
      std::memcpy(raw_.data(), gfx::pixels(), raw_.size());
    }
    compose_indices(raw_.data(), gfx::kWidth, gfx::kHeight, pointer_state(), cur_.data());
    Box b{0, 0, gfx::kWidth - 1, gfx::kHeight - 1};
    if (!full && !changed_box(cur_.data(), prev_.data(), gfx::kWidth, gfx::kHeight, &b)) return;
    SDL_Surface* surf = SDL_GetWindowSurface(win_);
    if (!surf) return;
    if (surf->w != fit_.win_w || surf->h != fit_.win_h) {
      relayout();
      b = Box{0, 0, gfx::kWidth - 1, gfx::kHeight - 1};
    }
    uint32_t pal[16];
    for (int i = 0; i < 16; ++i) pal[i] = 0xFF000000u | gfx::kPalette[i];
    int x0, x1, y0, y1;   // the window part to draw, relative to the picture
    if (fit_.whole) {
      const int s = fit_.whole;
      x0 = b.x0 * s, x1 = (b.x1 + 1) * s, y0 = b.y0 * s, y1 = (b.y1 + 1) * s;
    } else {
      reach(gfx::kWidth, fit_.pic_w, b.x0, b.x1 + 1, &x0, &x1);
      reach(gfx::kHeight, fit_.pic_h, b.y0, b.y1 + 1, &y0, &y1);
    }
    x1 = std::min(x1, std::min(fit_.pic_w, surf->w - fit_.off_x));
    y1 = std::min(y1, std::min(fit_.pic_h, surf->h - fit_.off_y));
    const int bw = x1 - x0, bh = y1 - y0;
    if (bw <= 0 || bh <= 0) return;
    scaled_.resize(static_cast<size_t>(bw) * bh);
    if (fit_.whole) scale_whole(pal, x0, y0, bw, bh);
    else scale_smooth(pal, x0, y0, bw, bh);
    const int dx = fit_.off_x + x0, dy = fit_.off_y + y0;
    if (SDL_MUSTLOCK(surf)) SDL_LockSurface(surf);
    uint8_t* dst = static_cast<uint8_t*>(surf->pixels) + static_cast<size_t>(dy) * surf->pitch +
                   static_cast<size_t>(dx) * surf->format->BytesPerPixel;
    SDL_ConvertPixels(bw, bh, SDL_PIXELFORMAT_ARGB8888, scaled_.data(), bw * 4,
                      surf->format->format, dst, surf->pitch);
    if (SDL_MUSTLOCK(surf)) SDL_UnlockSurface(surf);
    SDL_Rect r{dx, dy, bw, bh};
    if (cleared_) SDL_UpdateWindowSurface(win_);   // the margins too
    else SDL_UpdateWindowSurfaceRects(win_, &r, 1);
    cleared_ = false;
    cur_.swap(prev_);
    g_frames.fetch_add(1);
  }

  // Sharp pixels: each surface pixel becomes a whole square of the window.
  void scale_whole(const uint32_t* pal, int x0, int y0, int bw, int bh) {
    const int s = fit_.whole;
    for (int y = 0; y < bh; ++y) {
      uint32_t* out = scaled_.data() + static_cast<size_t>(y) * bw;
      if ((y0 + y) % s != 0 && y > 0) {
        std::memcpy(out, out - bw, static_cast<size_t>(bw) * 4);
        continue;
      }
      const uint8_t* src = cur_.data() + ((y0 + y) / s) * gfx::kWidth;
      for (int x = 0; x < bw; ++x) out[x] = pal[src[(x0 + x) / s] & 15];
    }
  }

  // Any other size: each window pixel blends the two nearest surface pixels
  // on each axis by how much of it they cover.
  void scale_smooth(const uint32_t* pal, int x0, int y0, int bw, int bh) {
    auto mix = [](uint32_t a, uint32_t b, unsigned wa) {
      const unsigned wb = 256 - wa;
      uint32_t rb = (((a & 0xFF00FFu) * wa + (b & 0xFF00FFu) * wb) >> 8) & 0xFF00FFu;
      uint32_t g = (((a & 0x00FF00u) * wa + (b & 0x00FF00u) * wb) >> 8) & 0x00FF00u;
      return 0xFF000000u | rb | g;
    };
    for (int y = 0; y < bh; ++y) {
      const int sy = yt_.lo[y0 + y];
      const unsigned wy = yt_.w[y0 + y];
      const uint8_t* r0 = cur_.data() + sy * gfx::kWidth;
      const uint8_t* r1 = wy < 256 ? r0 + gfx::kWidth : r0;
      uint32_t* out = scaled_.data() + static_cast<size_t>(y) * bw;
      for (int x = 0; x < bw; ++x) {
        const int sx = xt_.lo[x0 + x];
        const unsigned wx = xt_.w[x0 + x];
        const int sx1 = wx < 256 ? sx + 1 : sx;
        uint32_t top = mix(pal[r0[sx] & 15], pal[r0[sx1] & 15], wx);
        uint32_t bot = mix(pal[r1[sx] & 15], pal[r1[sx1] & 15], wx);
        out[x] = mix(top, bot, wy);
      }
    }
  }

  // The window's title follows display_set_title.
  void apply_title() {
    uint64_t t = title_serial();
    if (t == title_seen_) return;
    title_seen_ = t;
    SDL_SetWindowTitle(win_, current_title().c_str());
  }

  // The window pixel (x, y) as a surface pixel.
  void to_surface(int x, int y, int* sx, int* sy) const {
    window_to_surface(fit_, gfx::kWidth, gfx::kHeight, x, y, sx, sy);
  }
  void mouse_at(int x, int y) {
    int sx, sy;
    to_surface(x, y, &sx, &sy);
    set_mouse(sx, sy, buttons_);
  }

  void update_flags(int sdl_mod) { set_shift_flags(shift_bits_of(sdl_mod) | insert_); }

  // A character key pressed with right Alt alone waits for its text input,
  // which comes with it, to tell Alt from AltGr.
  void settle_right_alt() {
    if (!ralt_pending_) return;
    ralt_pending_ = false;
    if (ralt_code_ > 0) push_key(ralt_code_);
  }

  void handle(const SDL_Event& ev) {
    if (ev.type != SDL_TEXTINPUT) settle_right_alt();
    const int pad = pad_pending_;
    pad_pending_ = 0;
    switch (ev.type) {
      case SDL_KEYDOWN: {
        const SDL_Keysym& ks = ev.key.keysym;
        // Modifiers are taken at the press: releases may come without them.
        down_mods_ = host_mods_of(ks.mod);
        if (ks.sym == SDLK_INSERT && (ks.mod & KMOD_SHIFT) && !(ks.mod & (KMOD_CTRL | KMOD_ALT))) {
          paste_clipboard();   // Shift+Insert pastes
          break;
        }
        if (ks.sym == SDLK_INSERT && !ev.key.repeat) insert_ ^= 0x80;
        update_flags(ks.mod);
        char ch = 0;
        HostKey k = host_key_of(ks.sym, ks.mod, &ch);
        int code = bios_key(k, down_mods_, ch);
        const bool right_alt_only =
            (ks.mod & KMOD_RALT) && !(ks.mod & (KMOD_LALT | KMOD_CTRL | KMOD_SHIFT | KMOD_GUI));
        if (right_alt_only && ks.sym >= 32 && ks.sym != 127 && !(ks.sym & SDLK_SCANCODE_MASK)) {
          ralt_pending_ = true;
          ralt_code_ = code;
          ralt_char_ = static_cast<char32_t>(ks.sym);
          break;
        }
        // A keypad key that types a character is marked as the keypad's;
        // its character comes with the text input that follows.
        const int kp = keypad_char_of(ks.sym, ks.mod);
        if (code == kBreakCode) raise_break();
        else if (code > 0) push_key(code, kp == '\r' && code == 13 ? kp : 0);
        else if (kp != 0 && !(down_mods_ & (kModAlt | kModCtrl | kModSuper))) pad_pending_ = kp;
        break;
      }
      case SDL_KEYUP: update_flags(ev.key.keysym.mod); break;
      case SDL_TEXTINPUT:
        if (ralt_pending_) {
          ralt_pending_ = false;
          if (typed_by_altgr(ev.text.text, ralt_char_)) {
            for (int c : text_to_cp437(ev.text.text, 0)) push_key(c);
          } else if (ralt_code_ > 0) {
            push_key(ralt_code_);
          }
          break;
        }
        if (pad != 0 && ev.text.text[0] == pad && ev.text.text[1] == 0) {
          push_key(pad, pad);
          break;
        }
        for (int c : text_to_cp437(ev.text.text, down_mods_)) push_key(c);
        break;
      case SDL_MOUSEMOTION:
        mouse_at(ev.motion.x, ev.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int bit = ev.button.button == SDL_BUTTON_LEFT    ? 1
                  : ev.button.button == SDL_BUTTON_RIGHT ? 2
                  : ev.button.button == SDL_BUTTON_MIDDLE ? 4 : 0;
        if (ev.type == SDL_MOUSEBUTTONDOWN) {
          buttons_ |= bit;
          mouse_at(ev.button.x, ev.button.y);
          // Counted after the press is in place: later reads saw it.
          if (bit) pressed_reads_[bit >> 1] = mouse_reads();
          if (bit == 4) paste_clipboard();   // the middle button pastes
          break;
        }
        if (bit && (buttons_ & bit) && mouse_reads() == pressed_reads_[bit >> 1]) {
          held_ = true;
          held_bit_ = bit;
          to_surface(ev.button.x, ev.button.y, &held_x_, &held_y_);
          held_reads_ = pressed_reads_[bit >> 1];
          held_until_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHoldReleaseMs);
          break;
        }
        buttons_ &= ~bit;
        mouse_at(ev.button.x, ev.button.y);
        break;
      }
      case SDL_WINDOWEVENT:
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_CLOSE: push_key(301); break;   // as if Alt+X: Quit, confirmed
          case SDL_WINDOWEVENT_FOCUS_LOST:
            update_flags(0);
            buttons_ = 0;
            {
              PointerState ps = pointer_state();
              set_mouse(ps.x, ps.y, 0);
            }
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED: relayout(); break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_RESTORED: dirty_ = true; break;
          default: break;
        }
        break;
      default: break;
    }
  }

  void release_held() {
    held_ = false;
    buttons_ &= ~held_bit_;
    set_mouse(held_x_, held_y_, buttons_);
  }

  int scale_;
  bool allow_dummy_;
  int frame_ms_ = kFrameMs;
  SDL_Window* win_ = nullptr;
  std::vector<uint8_t> raw_, cur_, prev_;   // the surface; the frame; the frame shown
  std::vector<uint32_t> scaled_;
  Fit fit_;
  AxisTaps xt_, yt_;
  uint64_t title_seen_ = 0;
  uint64_t gen_seen_ = ~0ull, ptr_seen_ = ~0ull, warp_seen_ = 0;
  bool dirty_ = true;
  bool cleared_ = false;   // the margins were cleared and are not shown yet
  unsigned down_mods_ = 0;
  int insert_ = 0;
  int buttons_ = 0;
  bool ralt_pending_ = false;   // a right-Alt key press waits for its text
  int ralt_code_ = 0;           // its code as Alt+key
  char32_t ralt_char_ = 0;      // the key's own character
  int pad_pending_ = 0;         // a keypad key's character, waiting for its text
  // mouse_reads() at the last press of left, right, middle (bit >> 1: 0, 1, 2).
  uint64_t pressed_reads_[3] = {0, 0, 0};
  bool held_ = false;   // a release waits for the program to see its press
  int held_bit_ = 0, held_x_ = 0, held_y_ = 0;
  uint64_t held_reads_ = 0;
  std::chrono::steady_clock::time_point held_until_;
};

void window_thread(int scale, bool allow_dummy, std::promise<bool>* ready) {
  t_window_thread = true;
  Window w(scale, allow_dummy);
  if (!w.open()) {
    SDL_TLSCleanup();
    ready->set_value(false);
    return;
  }
  g_open.store(true);
  ready->set_value(true);
  w.run();
  g_open.store(false);
  w.close();
  SDL_TLSCleanup();   // SDL's per-thread data of this thread
}

// Whether a window can be opened at all.  Without a display server named in
// the environment SDL would only try its console drivers, with messages.
bool display_possible(bool allow_dummy) {
  const char* d = std::getenv("SDL_VIDEODRIVER");
  if (d && *d) {
    std::string s(d);
    if (s == "dummy" || s == "offscreen") return allow_dummy;
    return true;
  }
  auto set = [](const char* v) {
    const char* e = std::getenv(v);
    return e && *e;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

}  // namespace

bool display_start(const DisplayOptions& opts) {
  if (g_running) return g_open.load();
  if (opts.headless || !display_possible(opts.allow_dummy)) return false;
  g_stop.store(false);
  g_frames.store(0);
  std::promise<bool> ready;
  std::future<bool> ok = ready.get_future();
  g_thread = std::thread(window_thread, opts.scale, opts.allow_dummy, &ready);
  if (!ok.get()) {
    g_thread.join();
    return false;
  }
  g_running = true;
  return true;
}

void display_stop() {
  // Xlib ends the process from the window thread itself when the window or
  // the display goes away under it; the exit handlers then run there, and
  // that thread cannot wait for itself.
  if (t_window_thread) return;
  if (!g_running) return;
  g_stop.store(true);
  g_thread.join();
  g_running = false;
}

bool display_is_headless() { return !g_open.load(); }

namespace {
// A program that ends without display_stop() still closes the window cleanly.
struct StopAtExit {
  ~StopAtExit() { display_stop(); }
} g_stop_at_exit;
}  // namespace

unsigned long display_frames() { return g_frames.load(); }

void display_set_title(const std::string& title) {
  {
    std::lock_guard<std::mutex> lk(g_title_mutex);
    if (g_title == title) return;
    g_title = title;
  }
  g_title_serial.fetch_add(1);
}

std::string display_title() { return current_title(); }

}  // namespace host
