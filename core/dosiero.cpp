// SPDX-License-Identifier: GPL-2.0-or-later
#include "dosiero.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "ioerror.h"

namespace literfal {

std::size_t ReadUpTo(int fd, void* into, std::size_t want, const std::string& path) {
  char* const bytes = static_cast<char*>(into);
  std::size_t done = 0;
  while (done < want) {
    const ssize_t got = ::read(fd, bytes + done, want - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      throw IoError::FromErrno(error, IoDirekto::Legi, path);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool FILEEXISTS(const std::string& name) {
  int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace literfal
