// SPDX-License-Identifier: GPL-2.0-or-later
// The results file "LITERFAL.REZ": loading it as each program does, the crash-safe save,
// and entering a result under a lock shared by every game running at the same time.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "plej.h"

namespace literfal {

inline constexpr const char* kRezultDosiero = "LITERFAL.REZ";

// The two programs load the results file differently on purpose: the console program
// takes what a short file holds and names a failure by its error number, the windowed
// program takes only a whole table and otherwise ends with one message. Pinned by the
// tests core.Plej.LoadingByBothPrograms and
// core.Plej.ReadOnlyFileLoadsAsDefaultsInTheConsoleAndIsBadForTheWindow.
//
// Console loading: no file that opens for reading and writing gives the defaults;
// otherwise up to 280 bytes, the rest zero; an empty file is error 100. Throws IoError.
Plej LoadPlejKonzola(const std::string& path = kRezultDosiero);

// The windowed program's error for a results file it cannot use.
class RezultojMalbonaj : public std::runtime_error {
 public:
  RezultojMalbonaj();
};
inline constexpr const char* kRezultojEraro = "LITERFAL.REZ estas malbona";

// Windowed loading: no file (a folder in its place counts as none) gives the defaults; a
// file that does not open for reading and writing or holds fewer than 280 bytes throws
// RezultojMalbonaj.
Plej LoadPlejFenestra(const std::string& path = kRezultDosiero);

// Writes the table: a new file beside `path`, flushed and renamed over it, so that a save
// that fails or is killed leaves the old file whole. Where no new file can be made beside
// it (a folder that may not be written), the existing file is rewritten in place instead:
// the new table is written over the old one without emptying the file first, then the file
// is cut to 280 bytes and flushed. A write that fails part-way there (or a power cut during
// it) can leave part of the old table beside part of the new. Throws IoError.
// `beforeRename`, when given, runs once the new file is written and closed and before it
// replaces the old one: the moment the tests kill a save at, or make it fail.
void SavePlej(const Plej& plej, const std::string& path = kRezultDosiero,
              void (*beforeRename)() = nullptr);

// Enters a finished game's result into the results file the one way both programs do it,
// so that games running at the same time never lose each other's results. Under an
// exclusive lock shared by every program (waited for two seconds at most; after that the
// save goes ahead without it rather than hang the game), the table is read from the file
// again, the result enters that table by ENMETUREZ if it still qualifies there, the table
// is saved by SavePlej, and `plej` becomes the table saved. A file that is missing or holds
// no whole table at that moment is not read: the result enters `plej` as it stands. Left-over
// temporary files of saves whose process is gone are removed on the way. Throws IoError as
// SavePlej does; `plej` then holds the result all the same.
void EnterResult(Plej& plej, std::string_view name, std::int32_t score,
                 const std::string& path = kRezultDosiero);

}  // namespace literfal
