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
#include <string>
#include <thread>
#include <vector>

#include "host/events.h"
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
    win_ = SDL_CreateWindow("VyxTerm", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            gfx::kWidth * scale_, gfx::kHeight * scale_, 0);
    if (!win_ || !SDL_GetWindowSurface(win_)) {
      close_locked();
      return false;
    }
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
        SDL_WarpMouseInWindow(win_, ps.x * scale_ + scale_ / 2, ps.y * scale_ + scale_ / 2);
      }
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
    const int s = scale_;
    int bw = (b.x1 - b.x0 + 1) * s, bh = (b.y1 - b.y0 + 1) * s;
    int dx = b.x0 * s, dy = b.y0 * s;
    if (dx >= surf->w || dy >= surf->h) return;
    if (dx + bw > surf->w) bw = surf->w - dx;
    if (dy + bh > surf->h) bh = surf->h - dy;
    uint32_t pal[16];
    for (int i = 0; i < 16; ++i) pal[i] = 0xFF000000u | gfx::kPalette[i];
    scaled_.resize(static_cast<size_t>(bw) * bh);
    for (int y = 0; y < bh; ++y) {
      const uint8_t* src = cur_.data() + (b.y0 + y / s) * gfx::kWidth + b.x0;
      uint32_t* out = scaled_.data() + static_cast<size_t>(y) * bw;
      if (y % s != 0) {
        std::memcpy(out, out - bw, static_cast<size_t>(bw) * 4);
        continue;
      }
      for (int x = 0; x < bw; ++x) out[x] = pal[src[x / s] & 15];
    }
    if (SDL_MUSTLOCK(surf)) SDL_LockSurface(surf);
    uint8_t* dst = static_cast<uint8_t*>(surf->pixels) + static_cast<size_t>(dy) * surf->pitch +
                   static_cast<size_t>(dx) * surf->format->BytesPerPixel;
    SDL_ConvertPixels(bw, bh, SDL_PIXELFORMAT_ARGB8888, scaled_.data(), bw * 4,
                      surf->format->format, dst, surf->pitch);
    if (SDL_MUSTLOCK(surf)) SDL_UnlockSurface(surf);
    SDL_Rect r{dx, dy, bw, bh};
    SDL_UpdateWindowSurfaceRects(win_, &r, 1);
    cur_.swap(prev_);
    g_frames.fetch_add(1);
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
    switch (ev.type) {
      case SDL_KEYDOWN: {
        const SDL_Keysym& ks = ev.key.keysym;
        // Modifiers are taken at the press: releases may come without them.
        down_mods_ = host_mods_of(ks.mod);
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
        if (code == kBreakCode) raise_break();
        else if (code > 0) push_key(code);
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
        for (int c : text_to_cp437(ev.text.text, down_mods_)) push_key(c);
        break;
      case SDL_MOUSEMOTION:
        set_mouse(ev.motion.x / scale_, ev.motion.y / scale_, buttons_);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int bit = ev.button.button == SDL_BUTTON_LEFT    ? 1
                  : ev.button.button == SDL_BUTTON_RIGHT ? 2
                  : ev.button.button == SDL_BUTTON_MIDDLE ? 4 : 0;
        if (ev.type == SDL_MOUSEBUTTONDOWN) {
          buttons_ |= bit;
          set_mouse(ev.button.x / scale_, ev.button.y / scale_, buttons_);
          // Counted after the press is in place: later reads saw it.
          if (bit) pressed_reads_[bit >> 1] = mouse_reads();
          break;
        }
        if (bit && (buttons_ & bit) && mouse_reads() == pressed_reads_[bit >> 1]) {
          held_ = true;
          held_bit_ = bit;
          held_x_ = ev.button.x / scale_;
          held_y_ = ev.button.y / scale_;
          held_reads_ = pressed_reads_[bit >> 1];
          held_until_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHoldReleaseMs);
          break;
        }
        buttons_ &= ~bit;
        set_mouse(ev.button.x / scale_, ev.button.y / scale_, buttons_);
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
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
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
  uint64_t gen_seen_ = ~0ull, ptr_seen_ = ~0ull, warp_seen_ = 0;
  bool dirty_ = true;
  unsigned down_mods_ = 0;
  int insert_ = 0;
  int buttons_ = 0;
  bool ralt_pending_ = false;   // a right-Alt key press waits for its text
  int ralt_code_ = 0;           // its code as Alt+key
  char32_t ralt_char_ = 0;      // the key's own character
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

}  // namespace host
