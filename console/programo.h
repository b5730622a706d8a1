// SPDX-License-Identifier: GPL-2.0-or-later
// The console program lflinux as a whole: the main menu, the game loop, the information and
// results screens, and the end of a game with the name prompt. It runs on any Console and
// Horlogho: main() hands it the real terminal and the system's clock, the tests their own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "ekran.h"
#include "horlogho.h"
#include "plej.h"
#include "plejdosiero.h"
#include "reguloj.h"

namespace literfal {

class Lflinux final : public Observanto {
 public:
  // `rezultoj` is the results file, "LITERFAL.REZ" in the working folder.
  Lflinux(Console& konzolo, Horlogho& horlogho, const Vortaro& vortaro, HazardaFonto& hazardo,
          std::string rezultoj = kRezultDosiero);

  // Loads the results table and empties the last-word lines.
  void ONCREATE();
  // Runs the main menu until the player chooses "4".
  void MAINMENU();

  // The game as it stands: the last game's board and score while the menu is shown.
  const Stato& Ludo() const { return ludo_.stato; }
  // The words found since the program started (letter codes), each once, in the order they
  // were first found: what lflinux --signifoj explains once the program has ended.
  const std::vector<std::string>& TrovitajVortoj() const { return trovitaj_; }

 private:
  bool GrandaSufiche() const;
  void MontruMenuon();
  void MontruAvizon();  // the notice of a terminal too small
  void MontruEkranon(const std::function<void()>& draw);
  void MAINPROC();
  void SKRIBUINFO();
  void SKRIBUREZ();

  // What the rules report.
  void ShowCell(int row, int col) override;
  void WordFound(std::string_view word, std::int32_t points) override;
  void ScoreChanged(std::int32_t) override {}     // the redraw shows it
  void IntervalChanged(std::int16_t) override {}  // INTERVAL is read by the loop
  void RedrawBoard() override;
  void GameOver() override;

  Console& t_;
  Horlogho& horlogho_;
  std::string rezultoj_;
  Reguloj ludo_;
  Ekran ekran_;
  Plej PLEJ;
  std::vector<std::string> trovitaj_;
};

}  // namespace literfal
