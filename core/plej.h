// SPDX-License-Identifier: GPL-2.0-or-later
// The five best results, held as the 280-byte block that is also the file
// "LITERFAL.REZ": five entries of 56 bytes (length, 50 name bytes, one spare byte,
// signed 32-bit little-endian score).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace literfal {

inline constexpr std::size_t kEniro = 56;
inline constexpr int kLokoj = 5;
inline constexpr std::size_t kPlejBajtoj = kEniro * kLokoj;  // 280
inline constexpr std::size_t kNomLongo = 50;
inline constexpr const char* kRezultDosiero = "LITERFAL.REZ";

class Plej {
 public:
  Plej() { bytes.fill(0); }
  static Plej Defaults();

  // Places count from 1.
  std::string Name(int place) const;  // a stored length above 50 reads as 50
  std::int32_t Score(int place) const;
  void SetEntry(int place, std::string_view name, std::int32_t score);

  // A finished game is offered when its score is not below place 5.
  bool Qualifies(std::int32_t score) const { return score >= Score(kLokoj); }
  // Enters a result below every entry with an equal or greater score.
  void ENMETUREZ(std::string_view name, std::int32_t score);

  // "  5000 Profesoro Arbaro": the raw name bytes.
  std::string ResultLine(int place) const;

  std::array<std::uint8_t, kPlejBajtoj> bytes;

 private:
  std::uint8_t* Entry(int place) { return bytes.data() + (place - 1) * kEniro; }
  const std::uint8_t* Entry(int place) const { return bytes.data() + (place - 1) * kEniro; }
};

// The score right-aligned in 6 characters (wider when needed), a space, the name.
std::string ResultLine(std::int32_t score, std::string_view name);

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
