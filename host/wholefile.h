// A file written whole: the bytes go to a new temporary file in the target's
// directory, and only commit() puts it in place of the target, in one rename.
// Until then an existing file of that name is untouched, and a write that
// fails leaves nothing behind.  A file that is replaced keeps its mode.
#pragma once

#include <cstddef>
#include <string>

namespace host {

class wholefile {
public:
  wholefile() = default;
  ~wholefile();  // an uncommitted file is removed
  wholefile(const wholefile&) = delete;
  wholefile& operator=(const wholefile&) = delete;

  // Starts the file that is to become `path`.  False, with why(), when the
  // temporary file cannot be made (no such directory, no permission).
  bool open(const std::string& path);
  bool is_open() const { return fd_ >= 0; }
  // False, with why(), once a write has failed; later writes do nothing.
  bool write(const void* data, std::size_t n);
  bool put(char c) { return write(&c, 1); }
  // Puts the file in place of `path`.  False, with why(), and the temporary
  // file removed, when anything failed on the way.
  bool commit();
  // Removes the temporary file; `path` stays as it was.
  void abort();

  // Why the last step failed, in words a user can act on ("permission denied").
  const std::string& why() const { return why_; }
  const std::string& path() const { return path_; }
  // Bytes written so far.
  long long size() const { return size_; }

private:
  bool flushbuf();
  bool fail(const std::string& what, int err);

  int fd_ = -1;
  std::string path_, temp_, why_;
  bool failed_ = false;
  long long size_ = 0;
  char buf_[16384];
  std::size_t used_ = 0;
};

// `n` bytes at `data` as the whole of the file `path`.  False, with the
// reason in `why`, when the file could not be written; `path` is then as
// it was.
bool write_whole(const std::string& path, const void* data, std::size_t n, std::string* why);

}  // namespace host
