/*
 * Stores incoming bytes under a name the sender chose, and only lets a finished file appear under
 * that name. The constructor reduces the name, opens the directory and then opens either the
 * existing file in place or a randomly named temporary; write() appends, and commit() closes and
 * renames. Every operation goes through the directory descriptor held in dirfd_, which therefore
 * outlives the file descriptor. Two static functions look at files already there without creating
 * an object.
 */
#include "xfer/recvfile.h"

#include <cerrno>

#include "host/files.h"
#include "xfer/filenames.h"

namespace {

// Longest name most file systems take.
constexpr std::size_t kNameMax = 255;

// The n-th name tried for `base`: NAME, NAME.1, NAME.2 ...; cut at its end
// when the suffix would pass the longest name (`cut` bytes less).
std::string candidate(const std::string& base, int n, std::size_t cut) {
  std::string suffix = n == 0 ? std::string() : std::string(".").append(std::to_string(n));
  std::string b = base;
  // With n = 12 and cut = 16 the suffix ".12" takes 3 bytes, leaving 255 - 3 - 16 = 236 for the
  // base; at least one byte of it is kept.
  std::size_t room = kNameMax > suffix.size() + cut ? kNameMax - suffix.size() - cut : 1;
  if (b.size() > room) b.resize(room);
  return b + suffix;
}

}  // namespace

recvfile::recvfile(const std::string& dir, const std::string& name, mode m)
    : dir_(dir), mode_(m) {
  if (!xfer::received_name(name, name_)) {
    error_ = "bad name";
    return;
  }
  int d = host::dir_open(dir);
  if (d < 0) {
    fail(d);
    return;
  }
  dirfd_ = d;
  if (m == resume) {
    long long len = 0;
    int fd = host::file_open_regular(dirfd_, name_, true, len);
    if (fd >= 0 && host::file_seek(fd, len)) {
      fd_ = fd;
      // Resuming at 1000 bytes sets both to 1000; writing 200 more moves size_ to 1200 while
      // offset_ stays.
      offset_ = size_ = len;
      resumed_ = inplace_ = true;
      return;
    }
    if (fd >= 0) host::fd_close(fd);
    if (host::entry_kind(dirfd_, name_) == host::entry::none) {
      fd = host::file_create_new(dirfd_, name_);
      if (fd >= 0) {
        fd_ = fd;
        inplace_ = true;
        return;
      }
      // -EEXIST means the name appeared after the check above, so it counts as taken and the
      // temporary file is used instead.
      if (fd != -EEXIST) {
        fail(fd);
        return;
      }
    }
    // Taken by something else: a new file beside it.
    mode_ = keep;
  }
  open_temp();
}

recvfile::~recvfile() {
  // Must precede closing dirfd_, which the removal needs; after a successful commit() it finds
  // nothing to undo.
  abort();
  host::fd_close(dirfd_);
}

bool recvfile::open_temp() {
  int r = -EEXIST;
  // Only a name collision is retried; any other error ends the loop at once.
  for (int i = 0; i < 100 && r == -EEXIST; ++i) {
    temp_ = ".vyx-" + host::random_tag() + ".part";
    r = host::file_create_new(dirfd_, temp_);
  }
  if (r < 0) {
    temp_.clear();
    fail(r);
    return false;
  }
  fd_ = r;
  return true;
}

void recvfile::fail(int err) { error_ = host::file_reason(err); }

bool recvfile::write(const void* p, std::size_t n) {
  if (fd_ < 0) return false;
  if (n == 0) return true;
  int r = host::file_write(fd_, p, n);
  if (r < 0) {
    fail(r);
    return false;
  }
  size_ += static_cast<long long>(n);
  return true;
}

bool recvfile::commit() {
  if (fd_ < 0 || done_) return false;
  int closed = host::file_close(fd_);
  // Cleared even when closing failed, so that abort() does not close the descriptor twice.
  fd_ = -1;
  if (closed < 0) {
    fail(closed);
    abort();
    return false;
  }
  if (inplace_) {
    done_ = true;
    final_ = name_;
    return true;
  }
  int r = -EEXIST;
  if (mode_ == replace) {
    host::entry e = host::entry_kind(dirfd_, name_);
    if (e != host::entry::other) {
      r = host::name_replace(dirfd_, temp_, name_);
      if (r == 0) final_ = name_;
    }
  }
  std::size_t cut = 0;
  // Skipped when the replacement above succeeded; otherwise the plain name is tried first, then
  // the numbered ones.
  for (int n = 0; r < 0 && n < 10000; ++n) {
    std::string c = candidate(name_, n, cut);
    r = host::name_move_new(dirfd_, temp_, c);
    if (r == 0) {
      final_ = c;
    } else if (r == -ENAMETOOLONG && cut < kNameMax - 8) {
      cut += 16;  // the file system's limit is lower: shorter names from here
      // Cancels the loop's increment, so the same suffix is retried on a shorter base.
      --n;
    } else if (r != -EEXIST) {
      break;
    }
  }
  if (r < 0) {
    fail(r);
    abort();
    return false;
  }
  temp_.clear();
  done_ = true;
  return true;
}

void recvfile::abort() {
  if (fd_ >= 0) host::file_close(fd_);
  fd_ = -1;
  // In resume mode temp_ is empty, so the partial file stays.
  if (!temp_.empty() && dirfd_ >= 0) host::name_remove(dirfd_, temp_);
  temp_.clear();
}

std::string recvfile::final_path() const {
  return final_.empty() ? std::string() : xfer::join_path(dir_, final_);
}

bool recvfile::existing(const std::string& dir, const std::string& name, long long& size) {
  size = 0;
  std::string n;
  if (!xfer::received_name(name, n)) return false;
  int d = host::dir_open(dir);
  if (d < 0) return false;
  bool r = host::entry_kind(d, n, &size) == host::entry::regular;
  if (!r) size = 0;
  host::fd_close(d);
  return r;
}

bool recvfile::read_existing(const std::string& dir, const std::string& name,
                             const std::function<void(const char*, std::size_t)>& sink) {
  std::string n;
  if (!xfer::received_name(name, n)) return false;
  int d = host::dir_open(dir);
  if (d < 0) return false;
  long long len = 0;
  int fd = host::file_open_regular(d, n, false, len);
  host::fd_close(d);
  if (fd < 0) return false;
  char buf[16384];
  bool ok = true;
  for (;;) {
    long k = host::file_read(fd, buf, sizeof buf);
    if (k < 0) ok = false;
    // Zero is the end of the file; after an error, sink has already received the earlier pieces.
    if (k <= 0) break;
    sink(buf, static_cast<std::size_t>(k));
  }
  host::fd_close(fd);
  return ok;
}
