#include "plej.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "ioerror.h"
#include "nomo.h"
#include "vortunit.h"

namespace literfal {

namespace plej_testing {
void (*afterTemporaryWritten)() = nullptr;
}

Plej Plej::Defaults() {
  Plej plej;
  plej.SetEntry(1, "Profesoro Arbaro", 5000);
  plej.SetEntry(2, "Kapitano Stelaro", 4000);
  plej.SetEntry(3, "Ana Florbeda", 3000);
  plej.SetEntry(4, "Lino Parvo", 2000);
  plej.SetEntry(5, "Maro Kvietan", 1000);
  return plej;
}

std::string Plej::Name(int place) const {
  const std::uint8_t* entry = Entry(place);
  const std::size_t length = std::min<std::size_t>(entry[0], kNomLongo);
  return std::string(reinterpret_cast<const char*>(entry + 1), length);
}

std::int32_t Plej::Score(int place) const {
  const std::uint8_t* at = Entry(place) + 52;
  const std::uint32_t value = static_cast<std::uint32_t>(at[0]) |
                              static_cast<std::uint32_t>(at[1]) << 8 |
                              static_cast<std::uint32_t>(at[2]) << 16 |
                              static_cast<std::uint32_t>(at[3]) << 24;
  return static_cast<std::int32_t>(value);
}

// Writes the length and the name's bytes; the bytes after the name keep what they held.
void Plej::SetEntry(int place, std::string_view name, std::int32_t score) {
  std::uint8_t* entry = Entry(place);
  const std::string cut = CutName(name, kNomLongo);
  entry[0] = static_cast<std::uint8_t>(cut.size());
  std::memcpy(entry + 1, cut.data(), cut.size());
  const auto value = static_cast<std::uint32_t>(score);
  for (int i = 0; i < 4; ++i) entry[52 + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void Plej::ENMETUREZ(std::string_view name, std::int32_t score) {
  for (int p = kLokoj; p >= 1; --p) {
    if (Score(p) < score) {
      if (p < kLokoj) std::memcpy(Entry(p + 1), Entry(p), kEniro);
      SetEntry(p, name, score);
    }
  }
}

std::string Plej::ResultLine(int place) const { return literfal::ResultLine(Score(place), Name(place)); }

std::string ResultLine(std::int32_t score, std::string_view name) {
  char number[16];
  std::snprintf(number, sizeof number, "%6d", static_cast<int>(score));
  return std::string(number) + " " + std::string(name);
}

namespace {

// Reads up to `want` bytes, stopping at the end of the file. Returns the count read.
std::size_t ReadUpTo(int fd, std::uint8_t* into, std::size_t want, const std::string& path) {
  std::size_t done = 0;
  while (done < want) {
    ssize_t got = ::read(fd, into + done, want - done);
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

bool IsPlainFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

Plej LoadPlejKonzola(const std::string& path) {
  if (!FILEEXISTS(path)) return Plej::Defaults();
  Plej plej;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) throw IoError::FromErrno(errno, IoDirekto::Legi, path);
  const std::size_t got = ReadUpTo(fd, plej.bytes.data(), plej.bytes.size(), path);
  if (::close(fd) != 0) throw IoError::FromErrno(errno, IoDirekto::Legi, path);
  if (got == 0) throw IoError(kLegEraro, path, "file is empty");
  return plej;
}

RezultojMalbonaj::RezultojMalbonaj() : std::runtime_error(kRezultojEraro) {}

Plej LoadPlejFenestra(const std::string& path) {
  if (!IsPlainFile(path)) return Plej::Defaults();
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) throw RezultojMalbonaj();
  Plej plej;
  std::size_t got = 0;
  try {
    got = ReadUpTo(fd, plej.bytes.data(), plej.bytes.size(), path);
  } catch (const IoError&) {
    throw RezultojMalbonaj();
  }
  if (::close(fd) != 0 || got < kPlejBajtoj) throw RezultojMalbonaj();
  return plej;
}

namespace {

void WriteAll(int fd, const Plej& plej, const std::string& path) {
  std::size_t done = 0;
  while (done < plej.bytes.size()) {
    ssize_t put = ::write(fd, plej.bytes.data() + done, plej.bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) throw IoError::FromErrno(errno, IoDirekto::Skribi, path);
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

std::string TemporaryName(const std::string& target) {
  static std::mt19937 generator{std::random_device{}()};
  std::filesystem::path path(target);
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%d.%08x", static_cast<int>(::getpid()),
                static_cast<unsigned>(generator()));
  std::string name(1, '.');
  name += path.filename().string();
  name += suffix;
  name += ".tmp";
  return (path.parent_path() / name).string();
}

void SyncFolder(const std::string& target) {
  std::filesystem::path folder = std::filesystem::path(target).parent_path();
  if (folder.empty()) folder = std::filesystem::current_path();
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the rename is done; a folder we cannot open cannot be flushed
  ::fsync(fd);
  ::close(fd);
}

// The plain rewrite: empty the file and write it. Used only where no new file can be
// made beside the results file.
void RewriteInPlace(const Plej& plej, const std::string& target) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw IoError::FromErrno(errno, IoDirekto::Skribi, target);
  try {
    WriteAll(fd, plej, target);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) throw IoError::FromErrno(errno, IoDirekto::Skribi, target);
}

}  // namespace

void SavePlej(const Plej& plej, const std::string& path) {
  const std::string target = SaveTarget(path);

  // A rename ignores the old file's mode, so test that it may be written first.
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists) {
    const int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) throw IoError::FromErrno(errno, IoDirekto::Skribi, target);
    ::close(probe);
  }

  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = TemporaryName(target);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    RewriteInPlace(plej, target);
    return;
  }

  try {
    if (exists && ::fchmod(fd, old.st_mode & 07777) != 0) {
      throw IoError::FromErrno(errno, IoDirekto::Skribi, target);
    }
    WriteAll(fd, plej, target);
    if (::fsync(fd) != 0) throw IoError::FromErrno(errno, IoDirekto::Skribi, target);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) throw IoError::FromErrno(errno, IoDirekto::Skribi, target);
    if (plej_testing::afterTemporaryWritten) plej_testing::afterTemporaryWritten();
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
      throw IoError::FromErrno(errno, IoDirekto::Skribi, target);
    }
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  SyncFolder(target);
}

}  // namespace literfal
