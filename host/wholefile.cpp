/*
 * Replaces a file in one step, so that a reader of the path sees the old content or the complete
 * new one. open() creates a temporary file beside the target, write() collects data in a buffer
 * that flushbuf() empties, and commit() syncs the file and renames it over the target. The first
 * error sticks until the next open(): later writes are refused and commit() removes the temporary
 * file.
 */
#include "host/wholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace host {

namespace {

// The reason for an errno value, as a user reads it.  The temporary file is
// made in the target's directory, so a missing entry is a missing directory.
std::string file_reason(int err) {
  switch (err) {
    case EACCES:
    case EPERM: return "permission denied";
    case ENOENT: return "no such directory";
    case EROFS: return "read-only file system";
    case ENOSPC: return "no space left on the device";
    default: break;
  }
  std::string r = std::strerror(err);
  // Two capitals at the start are taken for an abbreviation and kept; "Input/output error" becomes
  // "input/output error".
  if (!r.empty() && r[0] >= 'A' && r[0] <= 'Z' && !(r.size() > 1 && r[1] >= 'A' && r[1] <= 'Z'))
    r[0] = static_cast<char>(r[0] - 'A' + 'a');
  return r;
}

}  // namespace

// Drops a file that was never committed; after commit() there is nothing left to remove.
wholefile::~wholefile() { abort(); }

bool wholefile::fail(const std::string& what, int err) {
  why_ = what.empty() ? file_reason(err) : what + ": " + file_reason(err);
  failed_ = true;
  return false;
}

bool wholefile::open(const std::string& path) {
  abort();
  path_ = path;
  why_.clear();
  failed_ = false;
  size_ = 0;
  used_ = 0;
  if (path.empty() || path.back() == '/') {
    why_ = "no file name given";
    return false;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    why_ = "it is a directory";
    return false;
  }
  std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::random_device rd;
  for (int attempt = 0; attempt < 20; ++attempt) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(rd()));
    temp_ = dir + "." + base + "." + tag + ".part";
    // O_EXCL refuses a name that exists already, and the loop then draws another tag. Any other
    // error would recur, so it ends the attempt.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    if (errno != EEXIST) {
      int err = errno;
      temp_.clear();
      return fail("", err);
    }
  }
  if (fd_ < 0) {
    temp_.clear();
    return fail("", EEXIST);
  }
  // A file that is replaced keeps its permissions.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    (void)::fchmod(fd_, st.st_mode & 07777);
  return true;
}

bool wholefile::flushbuf() {
  std::size_t off = 0;
  while (off < used_) {
    // write() may take only part of the data, so the loop goes on from what was taken.
    ssize_t w = ::write(fd_, buf_ + off, used_ - off);
    if (w < 0) {
      if (errno == EINTR) continue;
      used_ = 0;
      return fail("", errno);
    }
    off += static_cast<std::size_t>(w);
  }
  used_ = 0;
  return true;
}

bool wholefile::write(const void* data, std::size_t n) {
  if (fd_ < 0 || failed_) return false;
  const char* p = static_cast<const char*>(data);
  size_ += static_cast<long long>(n);
  while (n > 0) {
    // A full buffer is flushed only when more data follows, so a disk error may first show in a
    // later write() or in commit().
    if (used_ == sizeof buf_ && !flushbuf()) return false;
    std::size_t k = sizeof buf_ - used_;
    if (k > n) k = n;
    std::memcpy(buf_ + used_, p, k);
    used_ += k;
    p += k;
    n -= k;
  }
  return true;
}

bool wholefile::commit() {
  if (fd_ < 0) {
    if (why_.empty()) why_ = "the file was not opened";
    return false;
  }
  bool ok = !failed_ && flushbuf();
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (ok && ::fsync(fd_) != 0) ok = fail("", errno);
  int fd = fd_;
  // Cleared before closing, so that abort() cannot close the same descriptor again.
  fd_ = -1;
  if (::close(fd) != 0 && ok) ok = fail("", errno);
  if (ok && ::rename(temp_.c_str(), path_.c_str()) != 0) ok = fail("", errno);
  if (!ok) ::unlink(temp_.c_str());
  temp_.clear();
  return ok;
}

// Leaves why_ alone, so the reason can still be read afterwards.
void wholefile::abort() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  used_ = 0;
}

bool write_whole(const std::string& path, const void* data, std::size_t n, std::string* why) {
  wholefile f;
  bool ok = f.open(path) && f.write(data, n) && f.commit();
  // The reason is copied out before `f` goes; its destructor then removes what a failed write left
  // behind.
  if (!ok && why) *why = f.why();
  return ok;
}

}  // namespace host
