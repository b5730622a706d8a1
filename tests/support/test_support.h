// SPDX-License-Identifier: GPL-2.0-or-later
// What the C++ tests share, so that each fixture is written one way: a temporary folder,
// whole files, a program run as a child, the game's files written out by hand (results
// entries, word lists, MIDI pieces) and a random source that gives the letters a test asks
// for. Everything here is plain C++ on the core; the Qt tests wrap it in
// tests/windowed/fixtures.h.
//
//   testing::TempDir dir;
//   testing::WriteFile(dir / "VORTOJ.BIN", testing::WordList({"KATO", "DOMO"}));
//   const Vortaro vortaro = INITVORT(dir / "VORTOJ.BIN");
//   testing::ScriptedLetters letters('K');
//   letters.queue = {'K', 'A', 'T', 'O'};  // the letters the game gets, then K
//   testing::WriteFile(dir / "LITERFAL.REZ", testing::DefaultResults());  // five places
//
// The files are made here from what the test names, never kept as recorded output, so
// there is nothing to regenerate: change the words or entries the test gives.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reguloj.h"

namespace literfal::testing {

using Bytes = std::vector<std::uint8_t>;

// ---- Folders, files and programs --------------------------------------------------------

// A fresh folder "literfal-XXXXXX" under `base` (the system's temporary folder unless
// given), removed with all it holds at the end, read-only parts included.
class TempDir {
 public:
  TempDir();
  explicit TempDir(const std::filesystem::path& base);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The whole file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
Bytes ReadBytes(const std::filesystem::path& path);

// Writes the file whole (made or emptied first); throws std::runtime_error on failure.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The IO-Error number `step` throws, or 0 when it throws none.
int IoErrorNumberOf(const std::function<void()>& step);

// Runs argv[0] with the arguments, without a shell; its exit status, or -1.
int RunProgram(const std::vector<std::string>& argv);

// An unsigned number of `count` bytes at `at`, least or most significant byte first.
std::uint32_t LittleEndianAt(std::span<const std::uint8_t> bytes, std::size_t at, int count);
std::uint32_t BigEndianAt(std::span<const std::uint8_t> bytes, std::size_t at, int count);

// ---- The game's files ---------------------------------------------------------------------

// One 56-byte entry of LITERFAL.REZ: the name's length, the name padded with zeros to 50
// bytes, the spare byte, the score as a signed 32-bit little-endian number.
std::string ResultEntry(std::string_view name, std::int32_t score, std::uint8_t spare = 0);

// The table of a new game folder, entry by entry: "Profesoro Arbaro" 5000 down to
// "Maro Kvietan" 1000.
std::string DefaultResults();

// VORTOJ.BIN holding `words` (game letter codes), all 141,616 bytes.
std::string WordList(std::vector<std::string> words);

// A game letter: A to Z but Q, W, X and Y, or one of the six accented codes 91 to 96.
bool IsGameLetter(unsigned char code);

// SIGNIFOJ.TXT in the languages en, fr and es holding `lines` (a word's parts, then its
// three glosses, separated by tabs), its head announcing `count` words (as many as the lines
// unless given).
std::string SignifojText(const std::vector<std::string>& lines, int count = -1);

// ---- MIDI ---------------------------------------------------------------------------------

// `value` in `count` bytes, most significant first.
Bytes BigEndian(std::uint32_t value, int count);
// A variable-length quantity (a delta time), seven bits a byte.
Bytes VariableLength(std::uint32_t value);
// A header chunk of six bytes, with `extra` zero bytes after them.
Bytes MidiHeader(std::uint16_t format, std::uint16_t tracks, std::uint16_t division = 480,
                 std::uint8_t extra = 0);
Bytes MidiChunk(std::string_view tag, const Bytes& body);
Bytes MidiTrack(const Bytes& events);
// The end-of-track event.
Bytes EndOfTrack();
// The events of one piano note per key, each `ticks` long, one after the other, then the
// end of the track.
Bytes NoteEvents(const std::vector<int>& keys, std::uint32_t ticks = 480);
// A set-tempo event at the start (microseconds a beat).
Bytes TempoEvent(std::uint32_t microseconds);
// A format-0 piece of the notes of NoteEvents at 480 ticks a beat; at the default tempo
// (half a second a beat) unless `tempo` is given.
Bytes MidiPiece(const std::vector<int>& keys, std::uint32_t ticks = 480, std::uint32_t tempo = 0);

// ---- Letters ------------------------------------------------------------------------------

// A random source that gives the letters queued by the test, then `whenEmpty`; it counts
// how often it is seeded.
class ScriptedLetters : public HazardaFonto {
 public:
  explicit ScriptedLetters(char whenEmpty) : whenEmpty_(whenEmpty) {}
  void Seed() override { ++seeds; }
  int Pozicio() override;

  std::deque<char> queue;
  int seeds = 0;

 private:
  char whenEmpty_;
};

}  // namespace literfal::testing
