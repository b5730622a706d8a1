// SPDX-License-Identifier: GPL-2.0-or-later
#include "ekran.h"

#include <algorithm>
#include <string>

#include "literoj.h"

namespace literfal {

// Rows 1 to 21 start 79 characters long, which PUTLETTER needs because it skips positions past a
// row's end; REDRAW draws over this frame without restoring it.
void Ekran::Fono() {
  EKRAN[1] = std::string(45, '#') + std::string(34, ' ');
  for (int r = 2; r <= kVicoj; ++r) EKRAN[r] = EKRAN[1];
  // Nine cells of three columns and two rows fill the well: cell (8, 8) has its letter at column
  // 32, row 18.
  for (int r = 1; r <= 18; ++r) EKRAN[r].replace(6, 27, 27, ' ');  // columns 7 to 33
}

void Ekran::PUTLETTER(int x, int y, std::uint8_t ch) {
  // Callers stay inside the buffer; a position outside it is left alone rather than
  // growing a row.
  if (y < 2 || y > kVicoj || x < 1) return;
  std::string& letterRow = EKRAN[y];
  std::string& markRow = EKRAN[y - 1];
  if (static_cast<std::size_t>(x) > letterRow.size() ||
      static_cast<std::size_t>(x) > markRow.size()) {
    return;
  }
  letterRow[x - 1] = BaseLetter(ch);
  markRow[x - 1] = Mark(ch);
}

void Ekran::REDRAW(const Stato& stato, Output& eligo) {
  for (int r = 0; r < kLargho; ++r) {
    for (int c = 0; c < kLargho; ++c) PUTLETTER(3 * c + 8, 2 * r + 2, stato.Cell(r, c));
  }
  for (int k = 1; k <= 4; ++k) {
    const std::string& entry = LASTA[k];
    const int n = static_cast<int>(entry.size());
    for (int m = 1; m <= n; ++m) PUTLETTER(50 + m, 2 * k + 8, entry[m - 1]);
    // Wipes the end of an entry drawn here earlier that was up to eight characters longer.
    for (int m = n + 1; m <= n + 8; ++m) PUTLETTER(50 + m, 2 * k + 8, ' ');
  }
  std::string score = std::to_string(stato.REZULTO);
  if (score.size() < 5) score.insert(0, 5 - score.size(), ' ');
  std::string& label = EKRAN[3];
  // Cutting back to 50 characters first makes a repeated redraw replace the score instead of
  // appending a second one.
  label.resize(std::min<std::size_t>(label.size(), 50));
  label += "Rezulto" + score;
  if (label.size() > kVicLongo) label.resize(kVicLongo);
  for (int r = 1; r <= kVicoj; ++r) {
    eligo.GotoXY(1, r);
    eligo.Write(EKRAN[r]);
    eligo.Flush();
  }
}

void Ekran::BMD(const Stato& stato, int row, int col, Output& eligo) {
  PUTLETTER(3 * col + 8, 2 * row + 2, stato.Cell(row, col));
  eligo.GotoXY(1, 2 * row + 1);
  // WriteLn leaves the cursor on the next row, so the letter row follows the mark row without
  // another GotoXY.
  eligo.WriteLn(EKRAN[2 * row + 1]);
  eligo.Flush();
  eligo.WriteLn(EKRAN[2 * row + 2]);
  eligo.Flush();
  eligo.GotoXY(1, 1);
  eligo.Flush();
}

// Only LASTA changes here; the buffer rows take the lines at the next REDRAW.
void Ekran::AldonuVorton(std::string_view word, std::int32_t points) {
  for (int k = 1; k <= 3; ++k) LASTA[k] = LASTA[k + 1];
  std::string line = std::to_string(points);
  if (line.size() < 7) line.insert(0, 7 - line.size(), ' ');
  LASTA[4] = line + ' ' + std::string(word);
}

void Ekran::MalplenigiLASTA() {
  for (auto& line : LASTA) line.clear();
}

}  // namespace literfal
