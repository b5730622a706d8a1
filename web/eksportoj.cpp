// SPDX-License-Identifier: GPL-2.0-or-later
// The functions the page calls in the WebAssembly module. Bytes travel through the module's
// memory: the page asks for a buffer, writes into it and calls the function that reads it;
// texts come back as the address of a NUL-terminated UTF-8 string that stays valid until
// the next call. Nothing here throws: bad input is answered with a return value.
#include <cstdint>
#include <string>
#include <vector>

#include "literoj.h"
#include "retaludo.h"

#define EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

// The module's state lives as long as the page; made once and never taken down, so that
// nothing is registered to run at an exit that never comes.
literfal::RetaLudo& Page() {
  static auto* ludo = new literfal::RetaLudo;
  return *ludo;
}

std::vector<std::uint8_t>& Buffer() {
  static auto* buffer = new std::vector<std::uint8_t>;
  return *buffer;
}

const char* Text(std::string text) {
  static auto* held = new std::string;
  *held = std::move(text);
  return held->c_str();
}

std::string_view BufferBytes(std::uint32_t size) {
  const std::vector<std::uint8_t>& buffer = Buffer();
  return {reinterpret_cast<const char*>(buffer.data()), std::min<std::size_t>(size, buffer.size())};
}

}  // namespace

// A buffer of `size` bytes for the page to fill.
EXPORT(buffer) std::uint8_t* ExportBuffer(std::uint32_t size) {
  Buffer().assign(size, 0);
  return Buffer().data();
}

// The word list from the first `size` bytes of the buffer: 1 when loaded, 0 when too short.
EXPORT(load_words) int ExportLoadWords(std::uint32_t size) {
  const bool loaded = Page().LoadWords(BufferBytes(size));
  Buffer().clear();
  Buffer().shrink_to_fit();
  return loaded ? 1 : 0;
}

EXPORT(new_game) void ExportNewGame(std::uint32_t seed) { Page().NovaLudo(seed); }
EXPORT(tick) void ExportTick() { Page().Ludo().Tiko(); }
// A key by its virtual-key code (the browser's keyCode): 1 when it is one of the game's keys,
// played if the game takes keys now; 0 for any other key.
EXPORT(key) int ExportKey(int virtualKey) {
  const literfal::Komando komando = literfal::KomandoForKey(virtualKey);
  if (komando == literfal::Komando::Nenio) return 0;
  Page().Ludo().Klavo(komando);
  return 1;
}
// A box over the game: the timer is held, and runs again after if it ran.
EXPORT(pause) void ExportPause() { Page().Ludo().Pauzu(); }
EXPORT(resume) void ExportResume() { Page().Ludo().Daurigu(); }
// The results are shown: the timer stays off until the next new game.
EXPORT(halt) void ExportHalt() { Page().Ludo().Haltu(); }
EXPORT(timer_on) int ExportTimerOn() { return Page().Ludo().TimerOn() ? 1 : 0; }
EXPORT(timer_starts) int ExportTimerStarts() { return Page().TimerStarts(); }
EXPORT(take_game_over) int ExportTakeGameOver() { return Page().TakeGameOver() ? 1 : 0; }
EXPORT(ludo_finita) const char* ExportLudoFinita() {
  return Text(std::string(literfal::kLudoFinita));
}

EXPORT(board) const std::uint8_t* ExportBoard() { return Page().State().KRUCVORTO.data(); }
EXPORT(letter) int ExportLetter() { return Page().State().LET; }
EXPORT(column) int ExportColumn() { return Page().State().X; }
EXPORT(row) int ExportRow() { return Page().State().Y; }
EXPORT(score) std::int32_t ExportScore() { return Page().State().REZULTO; }
EXPORT(level) std::int32_t ExportLevel() { return Page().State().NIVELO; }
EXPORT(interval) int ExportInterval() { return Page().State().INTERVAL; }
EXPORT(found_count) int ExportFoundCount() { return Page().TakeFoundCount(); }
EXPORT(word_count) int ExportWordCount() {
  return static_cast<int>(Page().Ludo().LastajVortoj().size());
}
// Entry `i` of the list of last words, oldest first, in letter codes.
EXPORT(word) const char* ExportWord(int i) {
  const auto& words = Page().Ludo().LastajVortoj();
  return Text(i >= 0 && static_cast<std::size_t>(i) < words.size() ? words[i] : std::string());
}
// Every word found in the game, oldest first, in letter codes, each followed by a space.
EXPORT(game_words) const char* ExportGameWords() { return Page().Ludo().TrovitajVortoj().c_str(); }

// How a letter code is drawn: the capital its cell shows, and the mark above it ('^', '~' or
// a space).
EXPORT(picture_letter) int ExportPictureLetter(int code) {
  return literfal::PictureLetter(static_cast<unsigned char>(code));
}
EXPORT(mark) int ExportMark(int code) { return literfal::Mark(static_cast<unsigned char>(code)); }

// The results table: its 280 bytes, read by the page to store them.
EXPORT(table) const std::uint8_t* ExportTable() { return Page().plej.bytes.data(); }
// The table from the first `size` bytes of the buffer: 1 when taken, 0 when they are not a
// results file as the programs write it (exactly 280 bytes, no name longer than 50 bytes);
// the table is then left as it was.
EXPORT(set_table) int ExportSetTable(std::uint32_t size) {
  std::optional<literfal::Plej> plej = literfal::Plej::FromBytes(BufferBytes(size));
  if (size != literfal::kPlejBajtoj || !plej) return 0;
  for (std::size_t at = 0; at < literfal::kPlejBajtoj; at += literfal::kEniro) {
    if (plej->bytes[at] > literfal::kNomLongo) return 0;
  }
  Page().plej = *plej;
  return 1;
}
EXPORT(set_default_table) void ExportSetDefaultTable() { Page().plej = literfal::Plej::Defaults(); }
EXPORT(qualifies) int ExportQualifies(std::int32_t score) {
  return Page().plej.Qualifies(score) ? 1 : 0;
}
// Enters a result whose name is the first `size` bytes of the buffer (UTF-8).
EXPORT(enter) void ExportEnter(std::uint32_t size, std::int32_t score) {
  Page().plej.ENMETUREZ(BufferBytes(size), score);
}
EXPORT(line) const char* ExportLine(int place) {
  return Text(place >= 1 && place <= literfal::kLokoj ? Page().ShownLine(place) : std::string());
}
