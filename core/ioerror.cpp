// SPDX-License-Identifier: GPL-2.0-or-later
#include "ioerror.h"

#include <cerrno>
#include <cstring>

namespace literfal {

// The results are string literals, so callers neither free them nor worry about their lifetime.
const char* IoErrorKialo(int number) {
  switch (number) {
    case kDosieroNeTrovita:
      return "dosiero ne trovita";
    case kVojoNeTrovita:
      return "vojo ne trovita";
    case kTroDaDosieroj:
      return "tro da malfermitaj dosieroj";
    case kAliroRifuzita:
      return "aliro rifuzita";
    case kLegEraro:
      return "eraro en legado";
    case kSkribEraro:
      return "eraro en skribado";
    default:
      return "eraro";
  }
}

int IoErrorNumber(int errnum, IoDirection direction) {
  switch (errnum) {
    case ENOENT:
      return kDosieroNeTrovita;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kVojoNeTrovita;
    case EMFILE:
    case ENFILE:
      return kTroDaDosieroj;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kAliroRifuzita;
    default:
      // Only here does the direction count: ENOSPC while writing gives 101 and EIO while reading
      // 100, whereas ENOENT is 2 both ways.
      return direction == IoDirection::Read ? kLegEraro : kSkribEraro;
  }
}

// The base class is initialised before the members, so the message is put together while `file`
// and `reason` still hold their text; only then are they moved from.
IoError::IoError(int number, std::string file, std::string reason, std::string kialo)
    : std::runtime_error("IO-Error " + std::to_string(number) + " " + file + ": " + reason),
      number_(number),
      file_(std::move(file)),
      reason_(std::move(reason)),
      kialo_(std::move(kialo)) {}

IoError IoError::FromErrno(int errnum, IoDirection direction, const std::string& file) {
  // strerror() may reuse its buffer, so its text is copied into the exception at once. The
  // Esperanto text stays empty, which makes Kialo() fall back on the number's meaning.
  return IoError(IoErrorNumber(errnum, direction), file, std::strerror(errnum));
}

std::string IoErrorLine(const IoError& error) { return error.what(); }

}  // namespace literfal
