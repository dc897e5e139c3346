#!/bin/sh
# Nothing above host/ includes a header of the operating system, of SDL or of
# another system library: those calls live in host/ behind small functions.
# Standard C and C++ headers are fine.  Prints every offending line and fails
# when there is one.
#   check_includes.sh SOURCE_DIR
set -u
src=${1:?source directory}
cd "$src" || exit 2

# Header names (as written between <> or "") that are not allowed: SDL, POSIX
# and Linux headers, sockets, threads, terminals, and libpng / zlib.
forbidden='SDL[^/]*\.h|SDL2/.*|termios\.h|termio\.h|unistd\.h|fcntl\.h|sys/.*|'\
'netinet/.*|arpa/.*|netdb\.h|sys/socket\.h|glob\.h|dirent\.h|signal\.h|poll\.h|'\
'pthread\.h|semaphore\.h|sched\.h|spawn\.h|pty\.h|utmp\.h|dlfcn\.h|pwd\.h|grp\.h|'\
'libgen\.h|fnmatch\.h|wordexp\.h|syslog\.h|strings\.h|aio\.h|mqueue\.h|'\
'linux/.*|asm/.*|X11/.*|png\.h|pngconf\.h|zlib\.h'

bad=0
for dir in app comm term xfer dial gui ems; do
  [ -d "$dir" ] || continue
  hits=$(find "$dir" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \) \
           -exec grep -HnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($forbidden)[>\"]" {} + )
  if [ -n "$hits" ]; then
    printf '%s\n' "$hits"
    bad=1
  fi
done
if [ "$bad" -ne 0 ]; then
  echo "system headers above host/: move these calls into host/ behind a small function" >&2
  exit 1
fi
echo "no system headers above host/"
