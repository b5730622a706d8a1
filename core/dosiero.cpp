// SPDX-License-Identifier: GPL-2.0-or-later
#include "dosiero.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace literfal {

namespace {

// Throws when `info` is not that of a regular file.
void MustBeRegular(const struct stat& info, IoDirection direction, const std::string& path) {
  if (S_ISREG(info.st_mode)) return;
  // A folder goes through EISDIR so that number and reason both come from the errno path; the
  // other kinds have no errno of their own and name their reason directly.
  if (S_ISDIR(info.st_mode)) throw IoError::FromErrno(EISDIR, direction, path);
  throw IoError(kAliroRifuzita, path, kNeRegula);
}

}  // namespace

int OpenRegular(const std::string& path, int flags, IoDirection direction) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw IoError::FromErrno(errno, direction, path);
  MustBeRegular(info, direction, path);
  // O_NOCTTY keeps a terminal that took the name after the first check from becoming the
  // controlling terminal.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw IoError::FromErrno(errno, direction, path);
  // The descriptor is open from here on, so each failure must pass through the handler that closes
  // it. The exception is built from errno before that close can change it.
  try {
    if (::fstat(fd, &info) != 0) throw IoError::FromErrno(errno, direction, path);
    MustBeRegular(info, direction, path);
    // Back to ordinary reads and writes; a regular file never waits anyway.
    const int mode = ::fcntl(fd, F_GETFL);
    // Only O_NONBLOCK is cleared; the other status flags are written back as read.
    if (mode < 0 || ::fcntl(fd, F_SETFL, mode & ~O_NONBLOCK) != 0) {
      throw IoError::FromErrno(errno, direction, path);
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  return fd;
}

bool IsOtherKind(const std::string& path) {
  struct stat info {};
  // A name that stat() cannot reach counts as false, so a missing file is not "another kind".
  return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// After a normal return `fd` is still the caller's to close; after a throw it must not be closed
// again.
std::size_t ReadUpTo(int fd, void* into, std::size_t want, const std::string& path) {
  char* const bytes = static_cast<char*>(into);
  std::size_t done = 0;
  while (done < want) {
    // A short read is continued where it stopped: with 100 of 280 bytes in, the next call asks for
    // 180 at offset 100.
    const ssize_t got = ::read(fd, bytes + done, want - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // close() may overwrite errno, so the read's error is saved first.
      const int error = errno;
      ::close(fd);
      throw IoError::FromErrno(error, IoDirection::Read, path);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool FILEEXISTS(const std::string& name) {
  try {
    ::close(OpenRegular(name, O_RDWR, IoDirection::Read));
    return true;
  } catch (const IoError&) {
    return false;
  }
}

}  // namespace literfal
