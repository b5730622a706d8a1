// SPDX-License-Identifier: GPL-2.0-or-later
// Loading the word list from the file "VORTOJ.BIN", as each program does.
#pragma once

#include <stdexcept>
#include <string>

#include "vortunit.h"

namespace literfal {

inline constexpr const char* kVortojDosiero = "VORTOJ.BIN";

// The two desktop programs read the word list alike but report a failure differently, on
// purpose: the console program names the file and the error number, the windowed program
// shows one fixed message (the web page reads no file: it hands its module the bytes).
// Pinned by the tests core.Vortaro.FileLoadingByBothPrograms and
// core.Vortaro.MissingFileOrFolderInItsPlace.
//
// Console loading: reads the first 141,616 bytes of `path`, which must be a regular file
// (OpenRegular: a FIFO, a socket or a device is refused at once, never waited on); throws
// IoError (2 missing, 5 no access or not a regular file, 100 short or unreadable...).
Vortaro INITVORT(const std::string& path = kVortojDosiero);

// The windowed program's error for a failed load: "Erraro en legado VORTOJ.BIN".
class EFOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// "Erraro" with two r's is the game's own message, word for word as it has always shown it.
inline constexpr const char* kVortojEraro = "Erraro en legado VORTOJ.BIN";

// Windowed loading: the same read; any failure throws EFOpenError(kVortojEraro).
Vortaro LoadVortaroFenestra(const std::string& path = kVortojDosiero);

}  // namespace literfal
