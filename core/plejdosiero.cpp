// SPDX-License-Identifier: GPL-2.0-or-later
#include "plejdosiero.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <thread>

#include "dosiero.h"
#include "ioerror.h"

namespace literfal {

namespace {

// True when `path` names something that is not a folder (nor nothing).
bool IsNoFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

Plej LoadPlejKonzola(const std::string& path) {
  if (!FILEEXISTS(path)) {
    // A FIFO, a socket or a device is refused as a file that cannot be read, where a
    // missing file, a folder or a file that may not be written give the defaults.
    if (IsOtherKind(path)) throw IoError(kAliroRifuzita, path, kNeRegula);
    return Plej::Defaults();
  }
  Plej plej;
  const int fd = OpenRegular(path, O_RDWR, IoDirection::Read);
  const std::size_t got = ReadUpTo(fd, plej.bytes.data(), plej.bytes.size(), path);
  if (::close(fd) != 0) throw IoError::FromErrno(errno, IoDirection::Read, path);
  if (got == 0) throw IoError(kLegEraro, path, "file is empty");
  return plej;
}

RezultojMalbonaj::RezultojMalbonaj() : std::runtime_error(kRezultojEraro) {}

Plej LoadPlejFenestra(const std::string& path) {
  if (!IsNoFolder(path)) return Plej::Defaults();
  Plej plej;
  std::size_t got = 0;
  int fd = -1;
  try {
    fd = OpenRegular(path, O_RDWR, IoDirection::Read);
    got = ReadUpTo(fd, plej.bytes.data(), plej.bytes.size(), path);
  } catch (const IoError&) {
    throw RezultojMalbonaj();
  }
  if (::close(fd) != 0 || got < kPlejBajtoj) throw RezultojMalbonaj();
  return plej;
}

namespace {

// Writes the 280 bytes at the start of the file, whatever the file position.
void WriteTable(int fd, const Plej& plej, const std::string& path) {
  std::size_t done = 0;
  while (done < plej.bytes.size()) {
    ssize_t put =
        ::pwrite(fd, plej.bytes.data() + done, plej.bytes.size() - done, static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) throw IoError::FromErrno(errno, IoDirection::Write, path);
    done += static_cast<std::size_t>(put);
  }
}

// The file a save replaces: a symbolic link is saved through, so its target is replaced.
std::string SaveTarget(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_symlink(path, error)) {
    auto target = std::filesystem::weakly_canonical(path, error);
    if (!error) return target.string();
  }
  return path;
}

std::filesystem::path Folder(const std::string& target) {
  std::filesystem::path folder = std::filesystem::path(target).parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// ".LITERFAL.REZ." : the start of the name of every temporary file beside the results file.
// Built by appending: a literal put in front of a string (`"." + name`) is an insert at
// its start, in whose inlined overlap case GCC 12 sees a copy it cannot prove disjoint
// and warns (-Wrestrict), though a literal never lies inside the string.
std::string TemporaryPrefix(const std::string& target) {
  std::string prefix(1, '.');
  prefix += std::filesystem::path(target).filename().string();
  prefix += '.';
  return prefix;
}

std::string TemporaryName(const std::string& target) {
  static std::mt19937 generator{std::random_device{}()};
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "%ld.%08x.tmp", static_cast<long>(::getpid()),
                static_cast<unsigned>(generator()));
  return (Folder(target) / (TemporaryPrefix(target) + suffix)).string();
}

void SyncFolder(const std::string& target) {
  const int fd = ::open(Folder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the rename is done; a folder we cannot open cannot be flushed
  ::fsync(fd);
  ::close(fd);
}

// The rewrite used only where no new file can be made beside the results file. It never
// empties the file first: the new table is written over the old one, then the file is cut
// to the table's size (a longer file keeps its tail until then, which no reader looks at)
// and flushed. Between these steps the file holds the old table or the new one, whole; a
// write that fails part-way (or a power cut during it) can leave part of each.
void RewriteInPlace(const Plej& plej, const std::string& target) {
  const int fd = OpenRegular(target, O_WRONLY, IoDirection::Write);
  try {
    WriteTable(fd, plej, target);
  } catch (...) {
    ::close(fd);
    throw;
  }
  // Every reader now finds the new table. A tail that stays (the cut failed) is never
  // read, and a close after the flush cannot take the table back: neither fails the save.
  [[maybe_unused]] const int cut = ::ftruncate(fd, static_cast<off_t>(kPlejBajtoj));
  const bool flushed = ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!flushed) {
    throw IoError(kSkribEraro, target,
                  std::string(kEnDosieroNeSurDisko) + " (" + std::strerror(error) + ")",
                  kEnDosieroNeSurDiskoEo);
  }
}

// Refuses to write to or replace `target` unless it is a regular file (or nothing).
void MustBeRegularOrMissing(const std::string& target) {
  if (IsOtherKind(target)) throw IoError(kAliroRifuzita, target, kNeRegula);
}

}  // namespace

void SavePlej(const Plej& plej, const std::string& path, void (*beforeRename)()) {
  const std::string target = SaveTarget(path);

  // Only a regular file is ever written or replaced. A rename ignores the old file's mode,
  // so test too that it may be written.
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists) ::close(OpenRegular(target, O_WRONLY, IoDirection::Write));

  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = TemporaryName(target);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    // Only an existing file can be rewritten in place: a new one would be empty for a moment.
    if (!exists) throw IoError::FromErrno(errno, IoDirection::Write, target);
    RewriteInPlace(plej, target);
    return;
  }

  try {
    if (exists && ::fchmod(fd, old.st_mode & 07777) != 0) {
      throw IoError::FromErrno(errno, IoDirection::Write, target);
    }
    WriteTable(fd, plej, target);
    if (::fsync(fd) != 0) throw IoError::FromErrno(errno, IoDirection::Write, target);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) throw IoError::FromErrno(errno, IoDirection::Write, target);
    if (beforeRename != nullptr) beforeRename();
    MustBeRegularOrMissing(target);  // the name may have been given to something else since
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
      throw IoError::FromErrno(errno, IoDirection::Write, target);
    }
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  SyncFolder(target);
}

namespace {

bool IsNamed(int fd, const std::string& path) {
  struct stat open {};
  struct stat named {};
  return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// Opens a file only to lock it: a flock needs no particular access, and nothing waits.
int OpenToLock(const std::string& path, int flags = 0) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, 0666);
  if (fd < 0 && errno == EACCES && (flags & O_CREAT) == 0) {
    fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  return fd;
}

// The exclusive lock every save holds while it reads and writes the results file: a flock
// on the results file itself, or, while there is none yet, on the lock file
// "LITERFAL.REZ.lock" beside it, which is there only while it is held. A save replaces the
// results file by a new one, so a lock won on a file that is no longer the one named is let
// go and taken again on the file now there. The lock is waited for as long as it is held.
class ResultsLock {
 public:
  ResultsLock(const std::string& target, const LockWaiter& atendi) : lockFile_(target + ".lock") {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      const Try got = TryToLock(target);
      if (got == Try::Locked || got == Try::NoLocks) return;
      if (got == Try::Busy) {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        if (atendi) {
          atendi(waited);
        } else {
          std::this_thread::sleep_for(kAtendoPasho);
        }
      }
    }
  }
  ~ResultsLock() {
    if (fd_ < 0) return;
    if (onLockFile_) ::unlink(lockFile_.c_str());  // while it is still held
    ::close(fd_);
  }
  ResultsLock(const ResultsLock&) = delete;
  ResultsLock& operator=(const ResultsLock&) = delete;

  bool HoldsLockFile() const { return fd_ >= 0 && onLockFile_; }
  const std::string& LockFile() const { return lockFile_; }

 private:
  // Locked; Busy: another save holds it; Again: the file changed under us, try at once;
  // NoLocks: none to be had (a file system without locks, or a file or folder that no
  // save could write anyway).
  enum class Try { Locked, Busy, Again, NoLocks };

  Try TryToLock(const std::string& target) {
    bool onLockFile = false;
    int fd = OpenToLock(target);
    if (fd < 0) {
      if (errno != ENOENT) return Try::NoLocks;
      fd = OpenToLock(lockFile_, O_CREAT | O_NOFOLLOW);
      onLockFile = true;
    }
    if (fd < 0) return Try::NoLocks;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      return error == EWOULDBLOCK || error == EINTR ? Try::Busy : Try::NoLocks;
    }
    const bool current =
        onLockFile ? IsNamed(fd, lockFile_) && !Exists(target) : IsNamed(fd, target);
    if (current) {
      fd_ = fd;
      onLockFile_ = onLockFile;
      return Try::Locked;
    }
    // The results file came or was replaced meanwhile: our lock file is no longer needed.
    if (onLockFile && IsNamed(fd, lockFile_)) ::unlink(lockFile_.c_str());
    ::close(fd);
    return Try::Again;
  }

  std::string lockFile_;
  int fd_ = -1;
  bool onLockFile_ = false;
};

// The whole table in the file, or nothing when the file cannot be read or is short.
std::optional<Plej> ReadWholeTable(const std::string& target) {
  Plej plej;
  try {
    const int fd = OpenRegular(target, O_RDONLY, IoDirection::Read);
    const std::size_t got = ReadUpTo(fd, plej.bytes.data(), plej.bytes.size(), target);
    ::close(fd);
    if (got < kPlejBajtoj) return std::nullopt;
  } catch (const IoError&) {
    return std::nullopt;  // ReadUpTo has closed the file
  }
  return plej;
}

// A process id from "<digits>.<8 hex digits>.tmp", or 0.
long TemporaryOwner(std::string_view rest) {
  const std::size_t dot = rest.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot > 9) return 0;
  const std::string_view hex = rest.substr(dot + 1, 8);
  if (rest.substr(dot + 1) != std::string(hex) + ".tmp" || hex.size() != 8 ||
      hex.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
    return 0;
  }
  long pid = 0;
  for (char c : rest.substr(0, dot)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// Removes the temporary files that saves killed before their rename left beside the
// results file; one of a process that still runs is left alone.
void RemoveDeadTemporaries(const std::string& target) {
  const std::string prefix = TemporaryPrefix(target);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(Folder(target), error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    const long pid = TemporaryOwner(std::string_view(name).substr(prefix.size()));
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) ::unlink(entry.path().c_str());
  }
}

// A lock file left by a killed save: removed when nobody holds it.
void RemoveIdleLockFile(const std::string& lockFile) {
  const int fd = OpenToLock(lockFile, O_NOFOLLOW);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && IsNamed(fd, lockFile)) ::unlink(lockFile.c_str());
  ::close(fd);
}

}  // namespace

void EnterResult(Plej& plej, std::string_view name, std::int32_t score, const std::string& path,
                 const LockWaiter& atendi) {
  const std::string target = SaveTarget(path);
  if (IsOtherKind(target)) {
    // Not opened, not even to lock it; the table keeps the result as after a failed save.
    if (plej.Qualifies(score)) plej.ENMETUREZ(name, score);
    MustBeRegularOrMissing(target);
  }
  const ResultsLock lock(target, atendi);
  RemoveDeadTemporaries(target);
  if (!lock.HoldsLockFile()) RemoveIdleLockFile(lock.LockFile());
  if (std::optional<Plej> fresh = ReadWholeTable(target)) plej = *fresh;
  if (plej.Qualifies(score)) plej.ENMETUREZ(name, score);
  SavePlej(plej, target);
}

}  // namespace literfal
