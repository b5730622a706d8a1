// SPDX-License-Identifier: GPL-2.0-or-later
// The results file "LITERFAL.REZ": loading it as each program does, the crash-safe save,
// and entering a result under a lock shared by every game running at the same time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "plej.h"

namespace literfal {

inline constexpr const char* kRezultDosiero = "LITERFAL.REZ";

// The two desktop programs load the results file differently on purpose (the web page
// keeps its results in the browser): the console program takes what a short file holds and
// names a failure by its error number, the windowed program takes only a whole table and
// otherwise ends with one message. Pinned by the tests core.Plej.LoadingByBothPrograms and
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
// that fails or is killed leaves the old file whole. A symbolic link is never replaced: the
// file it leads to is, or is made there when only that file is missing. A link that leads
// nowhere a save could reach (links in a loop, a folder that is not there, as on a drive not
// mounted) is an IoError for `path` (3, path not found), and nothing is written. Only a
// regular file that can be read is ever replaced or written: a FIFO, a socket or a device at
// `path` (or where its link leads) is an IoError (5, kNeRegula), and a file that cannot be
// read is an IoError saying so; either is left untouched.
//
// Where no new file can be made beside it (the folder may not be written, the disk or its
// inodes are full, an I/O error: any failure to create the new file but a name already
// taken) and the results file exists, it is rewritten in place instead: the new table is
// written over the old one without emptying the file first, then the file is cut to 280
// bytes and flushed. A write that fails part-way there (or a power cut during it) can leave
// part of the old table beside part of the new. Once the table is written in full the save
// has succeeded as far as every reader can tell: a cut or a close that fails then is no
// failure, and a flush that fails is reported as what it is, an IoError (101,
// kEnDosieroNeSurDisko) saying that the new table is in the file but may not be on the disk.
// Throws IoError.
// `beforeRename`, when given, runs once the new file is written and closed and before it
// replaces the old one: the moment the tests kill a save at, or make it fail.
void SavePlej(const Plej& plej, const std::string& path = kRezultDosiero,
              void (*beforeRename)() = nullptr);

// The reason of a failed flush after a rewrite in place, in the console's report and, in
// Esperanto, in the windowed program's box.
inline constexpr const char* kEnDosieroNeSurDisko =
    "the new table is in the file, but the flush to the disk failed";
inline constexpr const char* kEnDosieroNeSurDiskoEo =
    "la nova tabelo estas en la dosiero, sed eble ne sur la disko";

// What a save does while another game's save holds the lock: called again and again with
// the time waited so far, it waits itself for at most about kAtendoPasho (handling what
// the program has to handle meanwhile) and returns, and the lock is tried again. The
// programs show kAtenduTeksto once kAtenduPost has passed.
using LockWaiter = std::function<void(std::chrono::milliseconds waited)>;
inline constexpr std::chrono::milliseconds kAtendoPasho{20};
inline constexpr std::chrono::milliseconds kAtenduPost{1000};
inline constexpr const char* kAtenduTeksto =
    "Atendu, mi petas: alia ludo nun konservas la rezultojn.";

// Enters a finished game's result into the results file the one way both desktop programs
// do it, so that games running at the same time never lose each other's results. Under an
// exclusive lock shared by every program, the table is read from the file again, the
// result enters that table by ENMETUREZ if it still qualifies there, the table is saved by
// SavePlej, and `plej` becomes the table saved. A file that is missing or holds no whole
// table at that moment is not read: the result enters `plej` as it stands. A file that is
// there but cannot be read is never replaced: an IoError says so.
//
// The lock is waited for as long as another save holds it (slow storage can hold a save
// for seconds), never given up while its holder lives: each save reads the table only
// once it holds the lock, so none can overwrite a table another has changed since. While
// waiting, `atendi` is called (without one the save sleeps). Only where the file system
// has no locks at all does the save go on without one. Left-over temporary files of saves
// whose process is gone are removed on the way. Throws IoError as SavePlej does (before
// taking the lock for a link that leads nowhere and for a results file that is not a
// regular file); `plej` then holds the result all the same.
void EnterResult(Plej& plej, std::string_view name, std::int32_t score,
                 const std::string& path = kRezultDosiero, const LockWaiter& atendi = {});

}  // namespace literfal
