// The one way a receiver opens a file that arrives over the line.
//
// A received file lives in its directory only: the name from the line is cut
// to its last component (xfer::received_name: a name that is empty, "." or
// "..", or holds a control character is refused), nothing is ever written through a symbolic
// link, and only regular files are made or touched, never a device, FIFO or
// directory.  The data go to a hidden temporary file in the same directory
// (mode 0644 less the umask, whatever the sender says); commit() gives it its
// name once the transfer of that file has succeeded, and a failure (abort(),
// or the object going away uncommitted) removes it, so a cut file never
// passes for whole and no file already there is harmed.
//
// Use:
//
//     recvfile f(DLPath, name_from_line);          // mode keep
//     if (!f.ok()) ... show "File Error", f.error() says why
//     while (data) if (!f.write(buf, n)) ... disk full: fail (f removes itself)
//     if (!f.commit()) ... fail
//     show f.final_name();                         // "NAME", or "NAME.1", ...
//
// Modes:
// - keep (every receiver by default): an existing name is never replaced;
//   commit() stores the file under the first free name of NAME, NAME.1,
//   NAME.2, ... (shortened at its end when the suffix would make it too
//   long for the file system).
// - replace (only on an explicit request: the user's own name for a capture
//   or screen shot, a Zmodem sender asking for it): commit() replaces a
//   regular file of that name.  Anything else there (a link, a directory, a
//   FIFO) is left alone and the file is kept as in keep mode.
// - resume (Zmodem's crash recovery and append): the existing regular file
//   NAME is opened and written from its end, in place; offset() says where
//   the new data start.  When NAME does not exist it is created (nothing
//   else having the name).  Here the data are the file itself: abort()
//   closes it and keeps what arrived, for a later resume.  When NAME is taken
//   by something that is not a regular file, the object falls back to keep
//   mode with offset() 0 (resumed() tells which happened).
//
// The directory is taken as given (a setting or the user's choice); a
// directory that cannot be opened makes ok() false.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class recvfile {
 public:
  enum mode { keep, replace, resume };

  recvfile(const std::string& dir, const std::string& name, mode m = keep);
  ~recvfile();  // abort() unless committed
  recvfile(const recvfile&) = delete;
  recvfile& operator=(const recvfile&) = delete;

  // Whether the file is open for writing; when not, error() says why in a
  // few lower-case words ("no such file or directory", "bad name").
  bool ok() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

  // Appends n bytes; false when they could not all be written (the file is
  // then unusable: the caller fails the transfer).
  bool write(const void* p, std::size_t n);
  // Where the data of this transfer began (resume: the existing length).
  long long offset() const { return offset_; }
  // The file's length so far: offset() plus what was written.
  long long size() const { return size_; }
  // Whether resume mode found and opened an existing regular file.
  bool resumed() const { return resumed_; }

  // The transfer of this file succeeded: close it and give it its name.
  // False (the data are removed, error() set) when that fails.
  bool commit();
  // The transfer failed: remove the temporary file (resume mode: close and
  // keep it).  Safe to call more than once.
  void abort();

  // The name from the line, cut to its last component.
  const std::string& name() const { return name_; }
  // The name the file got, after a successful commit() ("" before).
  const std::string& final_name() const { return final_; }
  // The directory followed by final_name().
  std::string final_path() const;

  // Whether `dir` holds a regular file (not a link) of that name, and its
  // length.
  static bool existing(const std::string& dir, const std::string& name, long long& size);
  // Reads that regular file from its start, handing each piece read to
  // `sink`; false when it is not there or a read failed.
  static bool read_existing(const std::string& dir, const std::string& name,
                            const std::function<void(const char*, std::size_t)>& sink);

 private:
  bool open_temp();
  void fail(int err);

  std::string dir_;
  std::string name_;
  std::string temp_;
  std::string final_;
  std::string error_;
  mode mode_;
  int dirfd_ = -1;
  int fd_ = -1;
  long long offset_ = 0;
  long long size_ = 0;
  bool resumed_ = false;
  bool inplace_ = false;  // the data are written under the name itself
  bool done_ = false;
};
