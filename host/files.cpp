/*
 * Wraps POSIX file calls so that names are resolved against a directory descriptor and failures
 * come back as negative errno values. A caller gets that descriptor from dir_open, passes it to
 * the calls that take a name, and uses the file descriptors they return for reading, writing and
 * seeking. Descriptors are plain ints that the caller owns and must close: file_close reports a
 * failed close, fd_close ignores it. The only state kept here is the generator behind random_tag.
 */
#include "host/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace host {

namespace {

// Falls back to -EIO when errno is 0, since a result of 0 would read as success.
int neg_errno() { return errno ? -errno : -EIO; }

// A slash or ".." would let the *at calls resolve outside dirfd, so the calls taking a name test
// it here first.
bool bad_name(const std::string& n) {
  return n.empty() || n == "." || n == ".." || n.find('/') != std::string::npos;
}

}  // namespace

int dir_open(const std::string& path) {
  int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd < 0 ? neg_errno() : fd;
}

void fd_close(int fd) {
  if (fd >= 0) ::close(fd);
}

int file_create_new(int dirfd, const std::string& name) {
  if (bad_name(name)) return -EINVAL;
  int fd = ::openat(dirfd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0644);
  return fd < 0 ? neg_errno() : fd;
}

int file_open_regular(int dirfd, const std::string& name, bool write, long long& size) {
  size = 0;
  if (bad_name(name)) return -EINVAL;
  // Non-blocking, so that a FIFO does not hold the open; it is refused below.
  int fd = ::openat(dirfd, name.c_str(),
                    (write ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // With O_NOFOLLOW a symbolic link fails with ELOOP; it is reported like any other entry that is
  // not a regular file.
  if (fd < 0) return errno == ELOOP ? -EINVAL : neg_errno();
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -EINVAL;
  }
  // O_NONBLOCK served only the open, so it is cleared before the caller gets the descriptor.
  int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  size = static_cast<long long>(st.st_size);
  return fd;
}

entry entry_kind(int dirfd, const std::string& name, long long* size) {
  if (bad_name(name)) return entry::other;
  struct stat st;
  // Only ENOENT proves the name free; another failure counts as other, so an entry that cannot be
  // examined is not taken for absent.
  if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? entry::none : entry::other;
  if (size) *size = static_cast<long long>(st.st_size);
  return S_ISREG(st.st_mode) ? entry::regular : entry::other;
}

int file_write(int fd, const void* p, std::size_t n) {
  const char* c = static_cast<const char*>(p);
  // A write may be partial: with n = 10 and 4 bytes taken, c moves on 4 and the loop retries the
  // remaining 6.
  while (n > 0) {
    ssize_t w = ::write(fd, c, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return neg_errno();
    if (w == 0) return -EIO;
    c += w;
    n -= static_cast<std::size_t>(w);
  }
  return 0;
}

// Retries only on EINTR, so a count below n is possible before the end of the file.
long file_read(int fd, void* p, std::size_t n) {
  for (;;) {
    ssize_t r = ::read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    return r < 0 ? neg_errno() : static_cast<long>(r);
  }
}

bool file_seek(int fd, long long pos) {
  return ::lseek(fd, static_cast<off_t>(pos), SEEK_SET) == static_cast<off_t>(pos);
}

int file_close(int fd) {
  if (fd < 0) return -EBADF;
  return ::close(fd) == 0 ? 0 : neg_errno();
}

int name_move_new(int dirfd, const std::string& from, const std::string& to) {
  if (bad_name(from) || bad_name(to)) return -EINVAL;
  if (::renameat2(dirfd, from.c_str(), dirfd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only these errors lead to the link fallback; others, EEXIST among them, go straight back to
  // the caller.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return neg_errno();
  // A file system without that rename: a second link, which also never
  // replaces, then the first name goes.
  if (::linkat(dirfd, from.c_str(), dirfd, to.c_str(), 0) == 0) {
    ::unlinkat(dirfd, from.c_str(), 0);
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return neg_errno();
  // Nor links (FAT): look, then rename.
  struct stat st;
  if (::fstatat(dirfd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return -EEXIST;
  if (errno != ENOENT) return neg_errno();
  return ::renameat(dirfd, from.c_str(), dirfd, to.c_str()) == 0 ? 0 : neg_errno();
}

int name_replace(int dirfd, const std::string& from, const std::string& to) {
  if (bad_name(from) || bad_name(to)) return -EINVAL;
  return ::renameat(dirfd, from.c_str(), dirfd, to.c_str()) == 0 ? 0 : neg_errno();
}

int name_remove(int dirfd, const std::string& name) {
  if (bad_name(name)) return -EINVAL;
  return ::unlinkat(dirfd, name.c_str(), 0) == 0 ? 0 : neg_errno();
}

std::string file_reason(int err) {
  if (err < 0) err = -err;
  switch (err) {
    case ENOENT: return "no such file or directory";
    case EACCES:
    case EPERM: return "permission denied";
    case EEXIST: return "the name is taken";
    case EINVAL: return "not a regular file";
    default: break;
  }
  char buf[128];
  std::string m = strerror_r(err, buf, sizeof buf);
  for (char& c : m)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return m;
}

std::string random_tag() {
  static thread_local std::mt19937 g{std::random_device{}()};
  static const char set[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s(8, 'x');
  // sizeof set counts the closing NUL, so 37 - 1 gives 36 and the index stays within 0..35.
  for (char& c : s) c = set[g() % (sizeof set - 1)];
  return s;
}

}  // namespace host
