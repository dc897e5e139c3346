// The script runner: checks the whole file, then plays its commands into the
// input queue from a thread of its own.  `waitfor` asks the foreground to look
// at the screen text (script_service), so the text source never runs here.
#include "host/script.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "host/ctrlbrk.h"
#include "host/events.h"
#include "host/graphics.h"
#include "host/input.h"
#include "host/keynames.h"
#include "host/keytrans.h"

namespace host {
namespace {

constexpr int kKeyGapMs = 5;          // between injected keys
constexpr int kSeenLimitMs = 2000;    // how long a button is held for the program to see it
constexpr int kAskEveryMs = 20;       // how often waitfor looks again

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Accepts an optional minus and digits, nine characters at most, so the value fits a long before
// the range check. A lone "-", "+5" and "5x" are refused. On failure `*out` keeps its value, which
// lets `waitfor` set its default time beforehand.
bool parse_int(const std::string& s, int lo, int hi, int* out) {
  if (s.empty() || s.size() > 9) return false;
  size_t i = (s[0] == '-') ? 1 : 0;
  if (i == s.size()) return false;
  for (size_t j = i; j < s.size(); ++j)
    if (!std::isdigit(static_cast<unsigned char>(s[j]))) return false;
  long v = std::strtol(s.c_str(), nullptr, 10);
  if (v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> w;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    size_t j = i;
    while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    // Trailing white space leaves an empty piece at the end, which must not count as a word: " a
    // b " gives "a" and "b".
    if (j > i) w.push_back(s.substr(i, j - i));
    i = j;
  }
  return w;
}

int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Scripts are written in UTF-8; the program's characters are code page 437.
// Well-formed UTF-8 sequences become their code page 437 code; other bytes
// (a script saved in code page 437 itself) are kept as they are.  Not
// well-formed: a lead byte of 0xC0, 0xC1 or 0xF5 to 0xFF, a missing
// continuation byte, an overlong form, a surrogate (U+D800 to U+DFFF) and
// anything above U+10FFFF.
bool to_cp437(const std::string& in, std::string* out, std::string* reason) {
  out->clear();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(in.data());
  size_t n = in.size(), i = 0;
  while (i < n) {
    unsigned char c = p[i];
    int len = (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3
            : (c >= 0xF0 && c <= 0xF4) ? 4 : 1;
    // Plain ASCII, a byte that cannot lead a sequence and a sequence cut short by the end of the
    // text all pass through as one byte.
    if (len == 1 || i + len > n) {
      out->push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // The mask keeps the payload bits of the lead byte. For C3 A9, len is 2 and 0x7F >> 2 = 0x1F,
    // so cp starts as 3; the next byte adds 0x29, giving 3 * 64 + 0x29 = 0xE9.
    char32_t cp = c & (0x7F >> len);
    bool ok = true;
    for (int k = 1; k < len && ok; ++k) {
      ok = (p[i + k] & 0xC0) == 0x80;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // The least code point that needs each length, indexed by `len`. E0 80 80 has proper
    // continuation bytes but decodes to 0, below 0x800, so it is refused as overlong.
    static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok) ok = cp >= kLeast[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    // Only the lead byte is kept and decoding resumes at the very next one, so in C3 C3 A9 the
    // first byte stays as it is and the other two still form U+00E9.
    if (!ok) {
      out->push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    int code = cp437_of(cp);
    if (code == 0) {
      char buf[48];
      std::snprintf(buf, sizeof buf, "U+%04X is not in code page 437", static_cast<unsigned>(cp));
      *reason = buf;
      return false;
    }
    out->push_back(static_cast<char>(code));
    i += len;
  }
  return true;
}

}  // namespace

// Resolves the backslash escapes in one pass. On failure `*reason` is set and `*out` holds the
// text up to the bad escape, so callers must drop it.
bool unescape_script_text(const std::string& in, std::string* out, std::string* reason) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    if (i + 1 >= in.size()) {
      *reason = "a backslash ends the text";
      return false;
    }
    char e = in[++i];
    switch (e) {
      case 'r': out->push_back('\r'); break;
      case 'n': out->push_back('\n'); break;
      case 'e': out->push_back('\x1b'); break;
      case 't': out->push_back('\t'); break;
      case '\\': out->push_back('\\'); break;
      case '"': out->push_back('"'); break;
      case 'x': {
        // `i` stands on the x, so both digits must lie at i + 1 and i + 2 inside the text. For
        // \x1b, h = 1 and l = 11, which gives 1 * 16 + 11 = 27.
        int h = i + 2 < in.size() ? hexval(in[i + 1]) : -1;
        int l = i + 2 < in.size() ? hexval(in[i + 2]) : -1;
        if (h < 0 || l < 0) {
          *reason = "\\x needs two hexadecimal digits";
          return false;
        }
        int v = h * 16 + l;
        if (v == 0) {
          *reason = "\\x00 is not a key";
          return false;
        }
        out->push_back(static_cast<char>(v));
        i += 2;
        break;
      }
      default:
        *reason = std::string("unknown escape \\") + e;
        return false;
    }
  }
  return true;
}

// Returns 1 for a command in `*cmd`, 0 for a blank or # line, and -1 with `*reason` set. The name
// is matched without regard to case. `rest` keeps its spacing for the commands that take text,
// while `args` holds the same text split into words.
int parse_script_line(const std::string& raw, ScriptCommand* cmd, std::string* reason) {
  std::string line = raw;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  size_t start = 0;
  while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start]))) ++start;
  if (start == line.size() || line[start] == '#') return 0;
  size_t sp = start;
  while (sp < line.size() && !std::isspace(static_cast<unsigned char>(line[sp]))) ++sp;
  std::string name = lower(line.substr(start, sp - start));
  // The argument text: everything after the one space that ends the name.
  std::string rest = sp < line.size() ? line.substr(sp + 1) : std::string();
  std::vector<std::string> args = words(rest);
  *cmd = ScriptCommand{};
  auto need = [&](size_t n, const char* usage) {
    if (args.size() == n) return true;
    *reason = std::string("usage: ") + usage;
    return false;
  };
  auto xy = [&](const char* usage) {
    if (!need(2, usage)) return false;
    if (!parse_int(args[0], -32768, 32767, &cmd->a) || !parse_int(args[1], -32768, 32767, &cmd->b)) {
      *reason = std::string("usage: ") + usage;
      return false;
    }
    return true;
  };
  if (name == "key") {
    cmd->kind = ScriptCommand::Key;
    // A lone space is the space key.
    std::string k = args.size() == 1 ? args[0] : (rest == " " ? rest : std::string());
    // `k` is empty here for no word or for several, and `need` then fails and sets the usage text.
    // "key" followed by two spaces leaves rest = " ", which passes as the space key.
    if (k.empty() && !need(1, "key NAME")) return -1;
    std::string k437;
    if (!to_cp437(k, &k437, reason)) return -1;
    // Only a name that comes down to one byte is replaced: an accented letter of two UTF-8 bytes
    // is looked up as its single code, while longer names are looked up as written.
    if (k437.size() == 1) k = k437;
    cmd->a = key_code_by_name(k);
    cmd->b = keypad_char_by_name(k);
    if (cmd->a == 0) {
      *reason = "unknown key \"" + k + "\"";
      return -1;
    }
    return 1;
  }
  if (name == "type") {
    cmd->kind = ScriptCommand::Type;
    std::string t437;
    // Conversion comes before unescaping, so a byte written as \x82 reaches the program as that
    // code and is not taken for part of a UTF-8 sequence.
    if (!to_cp437(rest, &t437, reason) || !unescape_script_text(t437, &cmd->text, reason)) return -1;
    if (cmd->text.empty()) {
      *reason = "usage: type TEXT";
      return -1;
    }
    return 1;
  }
  if (name == "paste") {
    // Pasted text stays UTF-8, as a clipboard holds it.
    cmd->kind = ScriptCommand::Paste;
    if (!unescape_script_text(rest, &cmd->text, reason)) return -1;
    if (cmd->text.empty()) {
      *reason = "usage: paste TEXT";
      return -1;
    }
    return 1;
  }
  if (name == "click") { cmd->kind = ScriptCommand::Click; return xy("click X Y") ? 1 : -1; }
  if (name == "press") { cmd->kind = ScriptCommand::Press; return xy("press X Y") ? 1 : -1; }
  if (name == "move") { cmd->kind = ScriptCommand::Move; return xy("move X Y") ? 1 : -1; }
  if (name == "release") {
    cmd->kind = ScriptCommand::Release;
    return need(0, "release") ? 1 : -1;
  }
  if (name == "wait") {
    cmd->kind = ScriptCommand::Wait;
    if (!need(1, "wait MS") || !parse_int(args[0], 0, 3600000, &cmd->a)) {
      *reason = "usage: wait MS";
      return -1;
    }
    return 1;
  }
  if (name == "screenshot") {
    cmd->kind = ScriptCommand::Screenshot;
    if (!need(1, "screenshot FILE.png")) return -1;
    cmd->text = args[0];
    return 1;
  }
  if (name == "exit") {
    cmd->kind = ScriptCommand::Exit;
    if (!need(1, "exit CODE") || !parse_int(args[0], 0, 255, &cmd->a)) {
      *reason = "usage: exit CODE (0 to 255)";
      return -1;
    }
    return 1;
  }
  if (name == "waitfor") {
    cmd->kind = ScriptCommand::WaitFor;
    // The time in milliseconds when the line gives none; a number that parses below replaces it.
    cmd->a = 10000;
    std::string text, tail;
    size_t i = 0;
    while (i < rest.size() && rest[i] == ' ') ++i;
    if (i < rest.size() && rest[i] == '"') {
      // "TEXT" [MS]: the quotes keep spaces and a trailing number in the text.
      size_t j = i + 1;
      while (j < rest.size() && rest[j] != '"') j += (rest[j] == '\\' && j + 1 < rest.size()) ? 2 : 1;
      if (j >= rest.size()) {
        *reason = "the quoted text has no closing quote";
        return -1;
      }
      // Escapes are still in place here. The scan above stepped over each backslash pair, so \"
      // does not close the quotes; it becomes a plain quote in the unescaping below.
      text = rest.substr(i + 1, j - i - 1);
      tail = rest.substr(j + 1);
      std::vector<std::string> t = words(tail);
      if (t.size() > 1 || (t.size() == 1 && !parse_int(t[0], 0, 3600000, &cmd->a))) {
        *reason = "usage: waitfor TEXT [MS]";
        return -1;
      }
    } else {
      text = rest;
      size_t last = text.find_last_not_of(' ');
      text = last == std::string::npos ? std::string() : text.substr(0, last + 1);
      size_t cut = text.find_last_of(' ');
      int ms;
      // Without quotes, a last word that is a valid time is taken off the text: "waitfor Ready
      // 500" looks for "Ready" for 500 ms. "waitfor 500" has no space in its text, so it looks for
      // "500".
      if (cut != std::string::npos && parse_int(text.substr(cut + 1), 0, 3600000, &ms)) {
        cmd->a = ms;
        text = text.substr(0, cut);
        size_t l2 = text.find_last_not_of(' ');
        text = l2 == std::string::npos ? std::string() : text.substr(0, l2 + 1);
      }
    }
    std::string t437;
    if (!to_cp437(text, &t437, reason) || !unescape_script_text(t437, &cmd->text, reason)) return -1;
    if (cmd->text.empty()) {
      *reason = "usage: waitfor TEXT [MS]";
      return -1;
    }
    return 1;
  }
  *reason = "unknown command \"" + name + "\"";
  return -1;
}

namespace {

struct Step {
  ScriptCommand cmd;
  int line;
};

// The state shared by the script thread and the foreground. `m` guards `stop` and the handshake
// fields; `running` and `asking` are atomic so they can be read without it. `path`, `steps` and
// the pointer fields have no lock: script_start fills them before the thread exists, and from then
// on the thread uses them.
struct Runner {
  std::mutex m;
  std::condition_variable cv;   // stop, and answers from the foreground
  bool stop = false;
  std::thread th;
  std::atomic<bool> running{false};
  std::string path;
  std::vector<Step> steps;

  // The waitfor handshake, under `m`.
  std::function<std::string()> source;
  std::atomic<bool> asking{false};
  std::string question;
  uint64_t question_id = 0;
  bool answered = false;
  bool found = false;
  bool had_source = false;

  int x = 320, y = 240, buttons = 0;

  // A script still running when the program ends is stopped here.
  ~Runner() {
    {
      // Setting `stop` under the lock means a wait that has just tested it cannot miss the notify.
      std::lock_guard<std::mutex> lk(m);
      stop = true;
    }
    cv.notify_all();
    // Destroying a std::thread that is still joinable terminates the program.
    if (th.joinable()) th.join();
  }
};

Runner& rn() {
  static Runner r;
  return r;
}

// Sleeps up to ms; false when the script is being stopped.
bool pause_ms(int ms) {
  Runner& r = rn();
  std::unique_lock<std::mutex> lk(r.m);
  // `wait_for` returns the predicate, true once `stop` is set, hence the negation. A stop ends the
  // sleep early, and with ms = 0 this only tests the flag.
  return !r.cv.wait_for(lk, std::chrono::milliseconds(ms), [&] { return r.stop; });
}

bool stopping() {
  Runner& r = rn();
  std::lock_guard<std::mutex> lk(r.m);
  return r.stop;
}

// Changes the buttons and holds on until the program has read the mouse, so
// that a polling loop cannot miss a click.
void set_buttons(int x, int y, int buttons) {
  Runner& r = rn();
  r.x = x;
  r.y = y;
  r.buttons = buttons;
  // Taken before the change: a count taken afterwards might already include the program's read,
  // and the loop would wait for another.
  uint64_t seen = mouse_reads();
  set_mouse(x, y, buttons);
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSeenLimitMs);
  // The limit keeps a program that does not read the mouse from holding up the script for good; a
  // stop is looked for between waits.
  while (!wait_mouse_read(seen, 50) && !stopping() && std::chrono::steady_clock::now() < until) {
  }
  pause_ms(kKeyGapMs);
}

// Asks the foreground whether the text is on the screen.  Returns 1 found,
// 0 not found, -1 when there is no source yet or no answer came in time.
int ask(const std::string& text, int limit_ms) {
  Runner& r = rn();
  {
    // The text, the new id and the cleared answer change under one lock, so script_service cannot
    // pair an old answer with the new question.
    std::lock_guard<std::mutex> lk(r.m);
    r.question = text;
    ++r.question_id;
    r.answered = false;
    r.asking.store(true);
  }
  notify();
  std::unique_lock<std::mutex> lk(r.m);
  r.cv.wait_for(lk, std::chrono::milliseconds(limit_ms), [&] { return r.answered || r.stop; });
  // The lock is held again after the wait, so `answered`, `had_source` and `found` are read as one
  // consistent answer.
  r.asking.store(false);
  if (!r.answered || !r.had_source) return -1;
  return r.found ? 1 : 0;
}

bool wait_for_text(const std::string& text, int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    until - std::chrono::steady_clock::now()).count();
    if (left < 0) return false;
    // "Not found" and "no answer or source" are treated alike, so a script may start before the
    // text source is set and keep trying until its time runs out.
    if (ask(text, static_cast<int>(left)) == 1) return true;
    if (stopping()) return false;
    // Measured again because `ask` may have used much of the time. With 10 ms left the wait below
    // is 10 ms, not the usual 20.
    left = std::chrono::duration_cast<std::chrono::milliseconds>(
               until - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    // Look again when something happens, and at least every kAskEveryMs.
    wait_activity(activity(), static_cast<int>(left < kAskEveryMs ? left : kAskEveryMs));
  }
}

// Reports the step's line and asks the program to exit with code 3. It does not end the script
// itself; the caller must still return false.
void fail(const Step& s, const std::string& reason) {
  std::fprintf(stderr, "script %s:%d: %s\n", rn().path.c_str(), s.line, reason.c_str());
  std::fflush(stderr);
  request_exit(3);
}

// Runs one step; false ends the script.
bool run_step(const Step& s) {
  Runner& r = rn();
  const ScriptCommand& c = s.cmd;
  switch (c.kind) {
    case ScriptCommand::Key:
      // Break goes through its own call and not through the key queue.
      if (c.a == kBreakCode) raise_break();
      else push_key(c.a, c.b);
      return pause_ms(kKeyGapMs);
    case ScriptCommand::Type:
      // Read as unsigned char, so a code such as 0x82 is pushed as 130 and not as a negative
      // number. The pause after each key also lets a stop end a long text midway.
      for (unsigned char ch : c.text) {
        push_key(ch);
        if (!pause_ms(kKeyGapMs)) return false;
      }
      return true;
    case ScriptCommand::Paste:
      push_paste(c.text);
      return pause_ms(kKeyGapMs);
    case ScriptCommand::Move:
      r.x = c.a;
      r.y = c.b;
      set_mouse(c.a, c.b, r.buttons);
      return pause_ms(kKeyGapMs);
    case ScriptCommand::Press:
      // The pointer moves with its buttons unchanged first, so the button goes down at a place it
      // has already reached.
      set_mouse(c.a, c.b, r.buttons);
      set_buttons(c.a, c.b, r.buttons | 1);
      return !stopping();
    case ScriptCommand::Release:
      set_buttons(r.x, r.y, r.buttons & ~1);
      return !stopping();
    case ScriptCommand::Click:
      set_mouse(c.a, c.b, r.buttons);
      // Each call waits for the mouse to be read, so the press is given its chance to be seen
      // before the release replaces it. If nothing reads the mouse, the two limits add up to about
      // 4 seconds.
      set_buttons(c.a, c.b, r.buttons | 1);
      set_buttons(c.a, c.b, r.buttons & ~1);
      return !stopping();
    case ScriptCommand::Wait:
      return pause_ms(c.a);
    case ScriptCommand::Screenshot:
      if (!gfx::write_png(c.text.c_str())) {
        fail(s, "cannot write " + c.text);
        return false;
      }
      return true;
    case ScriptCommand::WaitFor:
      if (wait_for_text(c.text, c.a)) return true;
      // A wait cut short by a stop is not a failure, so it prints nothing and requests no exit
      // code.
      if (!stopping()) fail(s, "\"" + c.text + "\" did not appear within " + std::to_string(c.a) + " ms");
      return false;
    case ScriptCommand::Exit:
      request_exit(c.a);
      return false;
  }
  return false;
}

void run_all() {
  Runner& r = rn();
  for (const Step& s : r.steps)
    if (!run_step(s)) break;
  // The thread stays joinable after this; script_start or script_stop joins it later.
  r.running.store(false);
}

}  // namespace

bool script_start(const std::string& path, std::string* error) {
  Runner& r = rn();
  auto say = [&](const std::string& e) {
    if (error) *error = e;
    return false;
  };
  if (r.th.joinable()) {
    if (r.running.load()) return say("script " + path + ": a script is already running");
    // A finished script's thread must be joined before `th` is assigned again, since assigning
    // over a joinable std::thread terminates the program.
    r.th.join();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return say("script " + path + ": cannot open the file");
  std::vector<Step> steps;
  std::string line, reason;
  int n = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so the number in a message matches the line in the file.
    ++n;
    Step s;
    s.line = n;
    int k = parse_script_line(line, &s.cmd, &reason);
    if (k < 0) return say("script " + path + ":" + std::to_string(n) + ": " + reason);
    if (k > 0) steps.push_back(std::move(s));
  }
  {
    // A previous script_stop leaves `stop` set, which would end the new script at its first pause.
    std::lock_guard<std::mutex> lk(r.m);
    r.stop = false;
  }
  // Starting from the present pointer position keeps a `release` with no earlier move from making
  // the pointer jump.
  host::PointerState p = pointer_state();
  r.x = p.x;
  r.y = p.y;
  r.buttons = 0;
  r.path = path;
  r.steps = std::move(steps);
  // Must come before the thread starts: a very short script could otherwise clear `running` first,
  // and this store would then leave it true with nothing running.
  r.running.store(true);
  r.th = std::thread(run_all);
  return true;
}

// Returns once the thread has ended, so a step under way, such as a screenshot, is finished first.
// It must not be called on the script thread, which cannot join itself.
void script_stop() {
  Runner& r = rn();
  {
    std::lock_guard<std::mutex> lk(r.m);
    r.stop = true;
  }
  r.cv.notify_all();
  if (r.th.joinable()) r.th.join();
  r.running.store(false);
}

bool script_running() { return rn().running.load(); }

void set_text_source(std::function<std::string()> source) {
  Runner& r = rn();
  std::lock_guard<std::mutex> lk(r.m);
  r.source = std::move(source);
}

bool script_asking() { return rn().asking.load(std::memory_order_acquire); }

// The foreground's half of the handshake with `ask`: copies the question under the lock, runs the
// source without it, then stores the answer under the lock and wakes the script thread. It returns
// at once when nothing is asked, so it is cheap to call often.
void script_service() {
  Runner& r = rn();
  if (!r.asking.load(std::memory_order_acquire)) return;
  std::function<std::string()> src;
  std::string q;
  uint64_t id;
  {
    std::lock_guard<std::mutex> lk(r.m);
    // The foreground may come round again before `ask` has woken and cleared `asking`; the source
    // need not run twice.
    if (r.answered) return;
    // Working on a copy lets set_text_source replace the source while this one runs.
    src = r.source;
    q = r.question;
    id = r.question_id;
  }
  // The source runs here, on the foreground, without the runner's lock.
  bool has = static_cast<bool>(src);
  // The question is already in code page 437 and the search compares bytes, so the source's text
  // has to use the same codes.
  bool found = has && src().find(q) != std::string::npos;
  {
    std::lock_guard<std::mutex> lk(r.m);
    // If question 7 timed out while the source ran and question 8 was asked, this answer belongs
    // to 7 and is dropped; `answered` stays false, so the next call serves 8.
    if (id != r.question_id) return;   // a newer question is waiting
    r.had_source = has;
    r.found = found;
    r.answered = true;
  }
  r.cv.notify_all();
}

}  // namespace host
