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

// True when `path` names a file of any kind: a regular file, a FIFO, a socket or a device
// (a folder, or nothing there, is none).
bool IsFileOfAnyKind(const std::string& path) {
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
  if (!IsFileOfAnyKind(path)) return Plej::Defaults();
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

std::filesystem::path Folder(const std::filesystem::path& target) {
  std::filesystem::path folder = target.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// The system's own limit of symbolic links followed in one path.
constexpr int kMostLinks = 40;

// The failure of a symbolic link `path` that leads nowhere a save could write; the link is
// left as it is.
IoError LinkLeadsNowhere(const std::string& path, const std::filesystem::path& to, int error) {
  if (error == ELOOP) {
    return IoError(kVojoNeTrovita, path,
                   std::string("symbolic links in a loop (") + std::strerror(error) + ")",
                   "la simbolaj ligiloj formas ciklon");
  }
  if (error == ENOENT || error == ENOTDIR) {
    return IoError(kVojoNeTrovita, path,
                   "symbolic link to " + to.string() + ", whose folder is not there",
                   "simbola ligilo al " + to.string() + ", kies dosierujo mankas");
  }
  const IoError cause = IoError::FromErrno(error, IoDirection::Write, path);
  return IoError(cause.Number(), path,
                 "symbolic link to " + to.string() + ": " + std::strerror(error),
                 "simbola ligilo al " + to.string() + ": " + cause.Kialo());
}

// The file a save writes: `path` itself, or for a symbolic link the file that its links lead
// to, followed one by one as the system follows them (a relative link from its own folder).
// A link is never replaced: the file it leads to is, or is made there when it is missing but
// its folder is there. A link that leads nowhere a save could write (in a loop, or into a
// folder that is not there, as on a drive not mounted) throws IoError for `path` and is
// left as it is, with nothing written.
std::string SaveTarget(const std::string& path) {
  std::filesystem::path at = path;
  for (int links = 0;; ++links) {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0) {
      const int error = errno;
      if (links == 0) return path;  // the save itself says what is wrong with it
      if (error != ENOENT) throw LinkLeadsNowhere(path, at, error);
      break;  // the last link leads to a name that is free
    }
    if (!S_ISLNK(info.st_mode)) return at.string();
    if (links == kMostLinks) throw LinkLeadsNowhere(path, at, ELOOP);
    std::error_code error;
    const std::filesystem::path to = std::filesystem::read_symlink(at, error);
    if (error) throw LinkLeadsNowhere(path, at, error.value());
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  struct stat folder {};
  if (::stat(Folder(at).c_str(), &folder) != 0) throw LinkLeadsNowhere(path, at, errno);
  if (!S_ISDIR(folder.st_mode)) throw LinkLeadsNowhere(path, at, ENOTDIR);
  return at.string();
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

// A results file that is there but cannot be read may hold results that no game can see
// now: it is never replaced or written, and the player is told so.
IoError KeptUnread(const IoError& cause) {
  return IoError(cause.Number(), cause.File(),
                 "cannot be read (" + cause.Reason() + "), so it is kept as it is",
                 "la dosiero ne estas legebla kaj restas la sama");
}

void MustBeReadable(const std::string& target) {
  try {
    ::close(OpenRegular(target, O_RDONLY, IoDirection::Read));
  } catch (const IoError& cause) {
    throw KeptUnread(cause);
  }
}

}  // namespace

void SavePlej(const Plej& plej, const std::string& path, void (*beforeRename)()) {
  const std::string target = SaveTarget(path);

  // Only a regular file is ever written or replaced, and only one that can be read. A
  // rename ignores the old file's mode, so test too that it may be written.
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists) {
    if (S_ISREG(old.st_mode)) MustBeReadable(target);
    ::close(OpenRegular(target, O_WRONLY, IoDirection::Write));
  }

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

// The whole table in the file, or nothing when there is no file (a folder in its place
// counts as none) or the file is short. A file that cannot be read throws IoError.
std::optional<Plej> ReadWholeTable(const std::string& target) {
  if (!IsFileOfAnyKind(target)) return std::nullopt;
  Plej plej;
  std::size_t got = 0;
  try {
    const int fd = OpenRegular(target, O_RDONLY, IoDirection::Read);
    got = ReadUpTo(fd, plej.bytes.data(), plej.bytes.size(), target);  // closes it on failure
    ::close(fd);
  } catch (const IoError& cause) {
    throw KeptUnread(cause);
  }
  if (got < kPlejBajtoj) return std::nullopt;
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
  const auto enter = [&] {
    if (plej.Qualifies(score)) plej.ENMETUREZ(name, score);
  };
  std::string target;
  std::optional<ResultsLock> lock;
  try {
    target = SaveTarget(path);
    MustBeRegularOrMissing(target);  // not opened, not even to lock it
    lock.emplace(target, atendi);
    RemoveDeadTemporaries(target);
    if (!lock->HoldsLockFile()) RemoveIdleLockFile(lock->LockFile());
    if (std::optional<Plej> fresh = ReadWholeTable(target)) plej = *fresh;
  } catch (const IoError&) {
    enter();  // the table keeps the result, as after a failed save
    throw;
  }
  enter();
  SavePlej(plej, target);
}

}  // namespace literfal
