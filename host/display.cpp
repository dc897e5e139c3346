// The window: a thread of its own runs SDL entirely (window, renderer, event
// pump, presenting), so the program never waits on it.  It sleeps in
// SDL_WaitEventTimeout and presents at most once a refresh, only when the
// surface or the pointer changed.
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

constexpr int kFrameMs = 16;   // about the refresh of the display

std::thread g_thread;
std::atomic<bool> g_stop{false};
std::atomic<bool> g_open{false};
std::atomic<unsigned long> g_frames{0};
bool g_running = false;   // g_thread is joinable; program thread only

class Window {
 public:
  Window(int scale, bool allow_dummy)
      : scale_(scale < 1 ? 1 : (scale > 8 ? 8 : scale)), allow_dummy_(allow_dummy) {}

  bool open() {
    std::lock_guard<std::mutex> lk(sdl_lock());
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* drv = SDL_GetCurrentVideoDriver();
    std::string name = drv ? drv : "";
    if ((name == "dummy" || name == "offscreen") && !allow_dummy_) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return false;
    }
    win_ = SDL_CreateWindow("VyxTerm", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            gfx::kWidth * scale_, gfx::kHeight * scale_, 0);
    if (win_) ren_ = SDL_CreateRenderer(win_, -1, 0);
    if (ren_)
      tex_ = SDL_CreateTexture(ren_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               gfx::kWidth, gfx::kHeight);
    if (!tex_) {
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
    index_.resize(gfx::kWidth * gfx::kHeight);
    rgb_.resize(gfx::kWidth * gfx::kHeight);
    auto last = std::chrono::steady_clock::now() - std::chrono::milliseconds(kFrameMs);
    while (!g_stop.load()) {
      SDL_Event ev;
      if (SDL_WaitEventTimeout(&ev, kFrameMs)) {
        handle(ev);
        while (SDL_PollEvent(&ev)) handle(ev);
      }
      if (g_stop.load()) break;
      uint64_t w = warp_serial();
      if (w != warp_seen_) {
        warp_seen_ = w;
        int x, y;
        mouse_state(&x, &y, nullptr);
        SDL_WarpMouseInWindow(win_, x * scale_ + scale_ / 2, y * scale_ + scale_ / 2);
      }
      uint64_t g = gfx::generation(), p = pointer_serial();
      if (g == gen_seen_ && p == ptr_seen_ && !dirty_) continue;
      auto now = std::chrono::steady_clock::now();
      if (now - last < std::chrono::milliseconds(kFrameMs)) continue;
      gen_seen_ = g;
      ptr_seen_ = p;
      dirty_ = false;
      last = now;
      present();
    }
  }

 private:
  void close_locked() {
    if (tex_) SDL_DestroyTexture(tex_);
    if (ren_) SDL_DestroyRenderer(ren_);
    if (win_) SDL_DestroyWindow(win_);
    tex_ = nullptr;
    ren_ = nullptr;
    win_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }

  void present() {
    {
      std::lock_guard<std::mutex> lk(gfx::surface_mutex());
      std::memcpy(index_.data(), gfx::pixels(), index_.size());
    }
    compose_frame(index_.data(), gfx::kWidth, gfx::kHeight, pointer_state(), gfx::kPalette,
                  rgb_.data());
    SDL_UpdateTexture(tex_, nullptr, rgb_.data(), gfx::kWidth * 4);
    SDL_RenderClear(ren_);
    SDL_RenderCopy(ren_, tex_, nullptr, nullptr);
    SDL_RenderPresent(ren_);
    g_frames.fetch_add(1);
  }

  void update_flags(int sdl_mod) { set_shift_flags(shift_bits_of(sdl_mod) | insert_); }

  void handle(const SDL_Event& ev) {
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
        if (code == kBreakCode) raise_break();
        else if (code > 0) push_key(code);
        break;
      }
      case SDL_KEYUP: update_flags(ev.key.keysym.mod); break;
      case SDL_TEXTINPUT:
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
        if (ev.type == SDL_MOUSEBUTTONDOWN) buttons_ |= bit;
        else buttons_ &= ~bit;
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
              int x, y;
              mouse_state(&x, &y, nullptr);
              set_mouse(x, y, 0);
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

  int scale_;
  bool allow_dummy_;
  SDL_Window* win_ = nullptr;
  SDL_Renderer* ren_ = nullptr;
  SDL_Texture* tex_ = nullptr;
  std::vector<uint8_t> index_;
  std::vector<uint32_t> rgb_;
  uint64_t gen_seen_ = ~0ull, ptr_seen_ = ~0ull, warp_seen_ = 0;
  bool dirty_ = true;
  unsigned down_mods_ = 0;
  int insert_ = 0;
  int buttons_ = 0;
};

void window_thread(int scale, bool allow_dummy, std::promise<bool>* ready) {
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
