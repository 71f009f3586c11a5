// Input files: only regular files are read.  A FIFO blocks the reader until
// some writer comes (for ever, if none does), and a device such as
// /dev/urandom never ends; both are refused before anything is read, also
// when a symbolic link leads to them.
#include "core/internal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xrv {

int open_input_file(const char *path, std::string *why) {
  // Non-blocking, so that opening a FIFO returns at once.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *why = format("Unable to open file '%s' for reading: %s", path, std::strerror(errno));
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *why = format("Unable to read '%s': not a regular file", path);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace xrv
