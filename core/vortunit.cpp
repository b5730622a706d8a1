// SPDX-License-Identifier: GPL-2.0-or-later
#include "vortunit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dosiero.h"
#include "ioerror.h"

namespace literfal {

namespace {

using Table = std::array<std::uint8_t, kVortaroBajtoj>;

// Opens a file for reading; a folder counts as no file.
int OpenForReading(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw IoError::FromErrno(errno, IoDirekto::Legi, path);
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw IoError::FromErrno(EISDIR, IoDirekto::Legi, path);
  }
  return fd;
}

// Reads exactly kVortaroBajtoj bytes from the start of the file; a shorter file is
// read error 100.
std::string ReadTable(const std::string& path) {
  std::string table(kVortaroBajtoj, '\0');
  int fd = OpenForReading(path);
  const std::size_t done = ReadUpTo(fd, table.data(), table.size(), path);
  if (done < table.size()) {
    ::close(fd);
    throw IoError(kLegEraro, path,
                  "file is too short (" + std::to_string(done) + " of " +
                      std::to_string(kVortaroBajtoj) + " bytes)");
  }
  if (::close(fd) != 0) throw IoError::FromErrno(errno, IoDirekto::Legi, path);
  return table;
}

}  // namespace

int CompareWords(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

Vortaro::Vortaro(std::string_view bytes) {
  if (bytes.size() < kVortaroBajtoj) throw std::invalid_argument("word table too short");
  auto table = std::make_shared<Table>();
  std::memcpy(table->data(), bytes.data(), kVortaroBajtoj);
  table_ = std::move(table);
  indekso_ = std::make_shared<const Indekso>(table_->data());
}

Vortaro Vortaro::FromWords(std::vector<std::string> words) {
  if (words.size() > static_cast<std::size_t>(VORTNOMBRO)) {
    throw std::invalid_argument("more words than the table holds");
  }
  std::sort(words.begin(), words.end(),
            [](const std::string& a, const std::string& b) { return CompareWords(a, b) < 0; });
  std::string bytes(kVortaroBajtoj, '\0');  // leading empty records sort first
  std::size_t at = (VORTNOMBRO - words.size()) * kRikordo;
  for (const std::string& word : words) {
    const std::size_t length = std::min<std::size_t>(word.size(), kRikordo - 1);
    bytes[at] = static_cast<char>(length);
    word.copy(&bytes[at + 1], length);
    at += kRikordo;
  }
  return Vortaro(bytes);
}

std::string Vortaro::VORTARO(int i) const { return std::string(RecordWord(table_->data(), i - 1)); }

Vortaro INITVORT(const std::string& path) { return Vortaro(ReadTable(path)); }

Vortaro LoadVortaroFenestra(const std::string& path) {
  try {
    return INITVORT(path);
  } catch (const IoError&) {
    throw EFOpenError(kVortojEraro);
  }
}

bool FILEEXISTS(const std::string& name) {
  int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace literfal
