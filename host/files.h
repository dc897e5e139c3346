// Files inside one directory, by descriptor: what a received file needs to be
// created, written and named without ever leaving that directory.  Names
// given here are single components (no '/'); no call follows a symbolic link
// at the name.  Calls that fail return a negative errno value (or false).
#pragma once

#include <cstddef>
#include <string>

namespace host {

// Opens a directory for the calls below; -errno on failure.
int dir_open(const std::string& path);
void fd_close(int fd);

// Creates `name` in the directory: a new regular file, write only, mode 0644
// less the umask.  Fails (-EEXIST) when anything at all has that name,
// a dangling symbolic link included.
int file_create_new(int dirfd, const std::string& name);

// Opens the regular file `name` for reading (write false) or for reading and
// writing (write true), never through a symbolic link, never a device, FIFO
// or directory (-EINVAL for those).  `size` gets its length.
int file_open_regular(int dirfd, const std::string& name, bool write, long long& size);

// What the directory holds under `name`, without following a link.
enum class entry { none, regular, other };
entry entry_kind(int dirfd, const std::string& name, long long* size = nullptr);

// Writes all n bytes at the file's position; 0, or -errno.
int file_write(int fd, const void* p, std::size_t n);
// Reads up to n bytes; 0 at the end, -errno on error.
long file_read(int fd, void* p, std::size_t n);
bool file_seek(int fd, long long pos);
// Closes the file; 0, or -errno when a write could not be completed.
int file_close(int fd);

// Gives `from` the further name `to` unless `to` exists (-EEXIST), then
// drops `from`: the file moves without ever replacing anything.
int name_move_new(int dirfd, const std::string& from, const std::string& to);
// Renames `from` to `to`, replacing what `to` names.
int name_replace(int dirfd, const std::string& from, const std::string& to);
int name_remove(int dirfd, const std::string& name);

// The reason for a negative errno value of the calls above, in a few
// lower-case words ("no space left on device").
std::string file_reason(int err);

// A few random characters for names of temporary files.
std::string random_tag();

}  // namespace host
