// SPDX-License-Identifier: GPL-2.0-or-later
#include "vortdosiero.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "dosiero.h"
#include "ioerror.h"

namespace literfal {

namespace {

// Reads exactly kVortaroBajtoj bytes from the start of the file; a shorter file is
// read error 100.
std::string ReadTable(const std::string& path) {
  std::string table(kVortaroBajtoj, '\0');
  int fd = OpenRegular(path, O_RDONLY, IoDirection::Read);
  const std::size_t done = ReadUpTo(fd, table.data(), table.size(), path);
  if (done < table.size()) {
    ::close(fd);
    throw IoError(kLegEraro, path,
                  "file is too short (" + std::to_string(done) + " of " +
                      std::to_string(kVortaroBajtoj) + " bytes)");
  }
  if (::close(fd) != 0) throw IoError::FromErrno(errno, IoDirection::Read, path);
  return table;
}

}  // namespace

Vortaro INITVORT(const std::string& path) { return *Vortaro::FromBytes(ReadTable(path)); }

Vortaro LoadVortaroFenestra(const std::string& path) {
  try {
    return INITVORT(path);
  } catch (const IoError&) {
    throw EFOpenError(kVortojEraro);
  }
}

}  // namespace literfal
