// SPDX-License-Identifier: GPL-2.0-or-later
// The play screen of the console program: the buffer EKRAN of 21 text rows, the letters
// and their accent marks in it, the score label and the four last-word lines LASTA, and
// the routines that write whole rows of it to the terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "reguloj.h"

namespace literfal {

// What the screen routines need of a text terminal. Columns and rows count from 1.
class Output {
 public:
  virtual ~Output() = default;
  virtual void ClrScr() = 0;  // the cursor goes to column 1, row 1
  virtual void GotoXY(int column, int row) = 0;
  virtual void Write(std::string_view text) = 0;
  virtual void WriteLn(std::string_view text) = 0;
  virtual void Flush() = 0;
};

class Ekran {
 public:
  static constexpr int kVicoj = 21;
  static constexpr int kVicLongo = 79;  // characters of a row, at most

  // The empty play screen: the frame rows of "#" and the open well in rows 1 to 18.
  void Fono();
  // The character for `ch` at column x of row y, its accent mark (or a space) on row y-1.
  void PUTLETTER(int x, int y, std::uint8_t ch);
  // Rebuilds the whole play screen from the game state and writes rows 1 to 21.
  void REDRAW(const Stato& stato, Output& eligo);
  // BMD, the game's own name for showing one board cell: puts the cell into the buffer and
  // rewrites its two rows; the cursor rests at 1,1.
  void BMD(const Stato& stato, int row, int col, Output& eligo);

  // A removed word: the lines move up and line 4 gets the points (7 wide), a space, the word.
  void AldonuVorton(std::string_view word, std::int32_t points);
  void MalplenigiLASTA();

  const std::string& Row(int r) const { return EKRAN[r]; }
  const std::string& Lasta(int k) const { return LASTA[k]; }

 private:
  std::array<std::string, kVicoj + 1> EKRAN;  // rows 1..21
  std::array<std::string, 5> LASTA;           // lines 1..4, line 4 the newest
};

}  // namespace literfal
