// The PC speaker as a square wave on the audio device.  The device is opened
// on the first tone; when that fails (or there is no window) the speaker is
// silent, with no message per tone.
#include "host/speaker.h"

#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <mutex>

#include "host/display.h"
#include "host/sdllock.h"

namespace {

constexpr int kRate = 44100;
constexpr int16_t kLevel = 3000;

std::atomic<unsigned> g_freq{0};
// Samples left of a tone that ends by itself; below 0 the tone lasts until
// nosound().
std::atomic<long> g_left{-1};
std::mutex g_open_lock;
bool g_tried = false;
SDL_AudioDeviceID g_dev = 0;

// Runs on SDL's audio thread: the phase carries over between buffers.
void fill(void*, Uint8* stream, int len) {
  static double phase = 0.0;
  auto* out = reinterpret_cast<int16_t*>(stream);
  int n = len / 2;
  unsigned f = g_freq.load();
  if (f == 0 || f > kRate / 2) {
    for (int i = 0; i < n; ++i) out[i] = 0;
    phase = 0.0;
    return;
  }
  double step = static_cast<double>(f) / kRate;
  long left = g_left.load();
  if (left >= 0) {
    if (left < n) {
      for (int i = static_cast<int>(left); i < n; ++i) out[i] = 0;
      n = static_cast<int>(left);
      unsigned expect = f;
      g_freq.compare_exchange_strong(expect, 0u);
    }
    g_left.store(left - n);
  }
  for (int i = 0; i < n; ++i) {
    out[i] = phase < 0.5 ? kLevel : static_cast<int16_t>(-kLevel);
    phase += step;
    if (phase >= 1.0) phase -= 1.0;
  }
}

// ALSA reports a missing sound card on the standard error stream, several
// lines of it.  A machine without sound is normal here: its library (the one
// SDL loads) gets a handler that says nothing.
extern "C" void alsa_quiet(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa() {
  void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!lib) return;   // no ALSA: nothing to quieten.  Kept loaded for SDL.
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"));
  if (set) set(alsa_quiet);
}

bool device() {
  std::lock_guard<std::mutex> lk(g_open_lock);
  if (g_tried) return g_dev != 0;
  g_tried = true;
  std::lock_guard<std::mutex> sl(host::sdl_lock());
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  quiet_alsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = fill;
  g_dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (g_dev == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(g_dev, 0);
  return true;
}

// Closes the device at the end of the program, before SDL's data goes.
struct CloseAtExit {
  ~CloseAtExit() {
    std::lock_guard<std::mutex> lk(g_open_lock);
    if (!g_dev) return;
    std::lock_guard<std::mutex> sl(host::sdl_lock());
    SDL_CloseAudioDevice(g_dev);
    g_dev = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }
} g_close_at_exit;

}  // namespace

void sound(unsigned frequency) {
  if (host::display_is_headless()) return;
  g_left.store(-1);
  g_freq.store(frequency);
  device();
}

void nosound() { g_freq.store(0); }

void beep(unsigned frequency, unsigned ms) {
  if (host::display_is_headless()) return;
  g_left.store(static_cast<long>(ms) * kRate / 1000);
  g_freq.store(frequency);
  device();
}
