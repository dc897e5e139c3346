// Expanded memory over a page store of our own.
//
// The store holds a fixed number of 16 KB pages (set_emm_pages).  Each handle
// owns its pages; a single mapping window of four pages is what emm_map hands
// out.  Mapping copies the chosen pages into the window and writes the pages
// that were mapped before back to their owner first, so the window behaves
// like the page frame of a manager: the same address every time, showing only
// the pages mapped last.
#include "ems/emmlib.h"

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int kFramePages = 4;
constexpr int kDefaultPages = 256;  // 4 MB: room for every widget at once

using Page = std::array<uint8_t, kEmmPageSize>;

struct Mapped {
  int handle = 0;   // 0: nothing mapped in this physical page
  int logical = 0;
};

struct Store {
  std::mutex mu;
  int total = kDefaultPages;
  int used = 0;
  int next_handle = 1;
  std::map<int, std::vector<std::unique_ptr<Page>>> handles;
  alignas(16) uint8_t frame[kFramePages * kEmmPageSize] = {};
  Mapped mapped[kFramePages];

  void write_back(int phys) {
    Mapped& m = mapped[phys];
    if (m.handle == 0) return;
    auto it = handles.find(m.handle);
    if (it != handles.end() && m.logical < static_cast<int>(it->second.size()))
      std::memcpy(it->second[m.logical]->data(), frame + phys * kEmmPageSize, kEmmPageSize);
    m.handle = 0;
  }
};

Store& store() {
  static Store s;
  return s;
}

}  // namespace

void set_emm_pages(int pages) {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mu);
  s.total = pages < 0 ? 0 : pages;
}

int emm_type() {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.total > 0 ? 4 : 0;
}

int emm_pgsleft() {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.total <= 0) return 0;
  int left = s.total - s.used;
  return left > 0 ? left : 0;
}

int emm_maloc(int pages) {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mu);
  // A manager refuses a request for no pages, as it refuses one for too many.
  if (s.total <= 0 || pages <= 0 || pages > s.total - s.used) return 0;
  std::vector<std::unique_ptr<Page>> owned;
  owned.reserve(static_cast<size_t>(pages));
  for (int i = 0; i < pages; ++i) owned.push_back(std::make_unique<Page>());
  int h;
  do {  // never 0, never one still in use, even after the counter wraps
    h = s.next_handle;
    s.next_handle = s.next_handle >= 0x7FFF ? 1 : s.next_handle + 1;
  } while (s.handles.count(h) != 0);
  s.handles.emplace(h, std::move(owned));
  s.used += pages;
  return h;
}

uint8_t* emm_map(const int& handle, int pages, int start) {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.total <= 0 || pages < 1 || pages > kFramePages) return nullptr;
  auto it = s.handles.find(handle);
  for (int i = 0; i < pages; ++i) {
    int logical = (start + i) & 0xFF;
    if (it == s.handles.end() || logical >= static_cast<int>(it->second.size()))
      return nullptr;  // pages mapped before the failure stay mapped
    s.write_back(i);
    std::memcpy(s.frame + i * kEmmPageSize, it->second[logical]->data(), kEmmPageSize);
    s.mapped[i] = Mapped{handle, logical};
  }
  return s.frame;
}

void emm_free(const int& Handle) {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.handles.find(Handle);
  if (it == s.handles.end()) return;
  for (Mapped& m : s.mapped)
    if (m.handle == Handle) m.handle = 0;
  s.used -= static_cast<int>(it->second.size());
  s.handles.erase(it);
}
