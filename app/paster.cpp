/*
 * Pasted text is first converted to line bytes, then queued and handed out in pieces against a
 * millisecond clock supplied by the caller. The CR that paste_bytes writes for each line end is
 * also the mark at which take cuts a long paste.
 */
#include "app/paster.h"

#include "host/keytrans.h"

namespace {

// The length of the UTF-8 sequence at p[0..n), 0 when it is not one.
std::size_t utf8_length(const unsigned char* p, std::size_t n, char32_t* cp) {
  unsigned char c = p[0];
  // 0x80 to 0xC1 cannot lead a sequence: they are continuation bytes or would start an overlong
  // pair.
  std::size_t len = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3
                  : c >= 0xF0 && c < 0xF5 ? 4 : 0;
  if (len == 0 || len > n) return 0;
  // The mask keeps the lead byte's payload bits. For E2 82 AC it leaves 2, and the two following
  // bytes make it 0x82, then 0x20AC.
  char32_t v = len == 1 ? c : (c & (0x7F >> len));
  for (std::size_t k = 1; k < len; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (p[k] & 0x3F);
  }
  // Overlong forms and surrogates are not characters.
  if ((len == 3 && v < 0x800) || (len == 4 && (v < 0x10000 || v > 0x10FFFF)) ||
      (v >= 0xD800 && v <= 0xDFFF))
    return 0;
  *cp = v;
  return len;
}

}  // namespace

std::string paste_bytes(const std::string& utf8, bool utf8_line, bool olft) {
  std::string out;
  out.reserve(utf8.size() + utf8.size() / 16);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  for (std::size_t i = 0; i < n;) {
    if (p[i] == '\r' || p[i] == '\n') {
      // CR LF, LF and CR each end one line.
      i += (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') ? 2 : 1;
      out += '\r';
      if (olft) out += '\n';
      continue;
    }
    char32_t cp = 0;
    std::size_t len = utf8_length(p + i, n - i, &cp);
    if (len == 0) {
      if (!utf8_line) out += static_cast<char>(p[i]);   // a code-page byte as it is
      // Only one byte is passed over, so a good character right after a broken sequence is still
      // found.
      ++i;
      continue;
    }
    if (utf8_line || cp < 0x80) {
      out.append(utf8, i, len);
    } else {
      int code = host::cp437_of(cp);
      out += code ? static_cast<char>(code) : '?';
    }
    i += len;
  }
  return out;
}

void paster::add(const std::string& bytes) {
  if (bytes.empty()) return;
  if (!active()) {
    pending_.clear();
    pos_ = 0;
    paced_ = false;
  }
  pending_ += bytes;
  // Only unsent bytes count: 3000 waiting plus 3000 more exceed 4096 and turn pacing on. It then
  // lasts until the queue is empty.
  if (pending_.size() - pos_ > kBurst) paced_ = true;
}

std::string paster::take(uint32_t now_ms) {
  if (!active() || wait_ms(now_ms) > 0) return {};
  std::size_t end = pending_.size();
  if (paced_) {
    // Without a CR, end stays at the end of the queue and the burst limit below does the cutting.
    std::size_t cr = pending_.find('\r', pos_);
    if (cr != std::string::npos) {
      end = cr + 1;
      if (end < pending_.size() && pending_[end] == '\n') ++end;
    }
    // A line longer than a burst goes out a burst at a time.
    if (end - pos_ > kBurst) end = pos_ + kBurst;
  }
  std::string out = pending_.substr(pos_, end - pos_);
  pos_ = end;
  next_ms_ = now_ms + kLinePauseMs;
  if (!active()) cancel();
  return out;
}

int paster::wait_ms(uint32_t now_ms) const {
  if (!active()) return -1;
  if (!paced_) return 0;
  // The signed difference survives the clock's wrap: a piece taken at 4294967290 sets next_ms_ to
  // 4, which still counts as 10 ms ahead.
  int32_t left = static_cast<int32_t>(next_ms_ - now_ms);
  return left > 0 ? left : 0;
}

void paster::cancel() {
  pending_.clear();
  pos_ = 0;
  paced_ = false;
}
