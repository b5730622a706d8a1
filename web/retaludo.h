// SPDX-License-Identifier: GPL-2.0-or-later
// The game as the web page plays it: the windowed game that the window plays too
// (FenestraLudo), with a seeded letter source so that a game can be replayed, and the results
// table in memory. The page draws the state after each call, runs the timer as TimerOn and
// TimerStarts say, and keeps the table in the browser's storage; this side only enters
// results and shows the lines.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fenestraludo.h"
#include "plej.h"
#include "reguloj.h"
#include "vortunit.h"

namespace literfal {

// Letters from a generator seeded with a number the page chooses: the same seed gives the
// same letters on every machine (the raw Mersenne Twister output is the same everywhere).
class SemaFonto : public HazardaFonto {
 public:
  void SetSeed(std::uint32_t seed) { seed_ = seed; }
  void Seed() override { generator_.seed(seed_); }
  int Pozicio() override { return static_cast<int>(generator_() % 100u); }

 private:
  std::uint32_t seed_ = 1;
  std::mt19937 generator_;
};

class RetaLudo : public Fenestro {
 public:
  // False when `bytes` is shorter than the word list.
  bool LoadWords(std::string_view bytes);
  bool HasWords() const { return ludo_.has_value(); }

  // A new game whose letters come from `seed`.
  void NovaLudo(std::uint32_t seed);
  // The game itself, once the words are loaded.
  FenestraLudo& Ludo() { return *ludo_; }
  const FenestraLudo& Ludo() const { return *ludo_; }
  const Stato& State() const { return ludo_->stato(); }

  // How many times the timer has had to start a whole countdown (switched on, or given a new
  // interval): the page starts its timeout again whenever this changes.
  int TimerStarts() const { return timerStarts_; }
  // The game has ended (the timer already off) since the last call.
  bool TakeGameOver() { return std::exchange(over_, false); }
  // Words found since the last call (a beep each while the music plays).
  int TakeFoundCount() { return std::exchange(found_, 0); }

  Plej plej = Plej::Defaults();

  // A result line of the table as the page shows it: the name's bytes read as UTF-8 where
  // they are valid UTF-8 (else as Latin-1), control characters shown as "?" so that a name
  // never breaks its line, nor turns it around (IsHiddenInName).
  std::string ShownLine(int place) const;

 private:
  // Fenestro: the page reads the board, the score and the list after each call.
  void ShowCell(int, int) override {}
  void RedrawBoard() override {}
  void ShowScore(std::int32_t) override {}
  void ShowWords() override {}
  void WordFound(std::string_view) override { ++found_; }
  void StartTimer(std::int16_t) override { ++timerStarts_; }
  void StopTimer() override {}
  void SetInterval(std::int16_t) override { ++timerStarts_; }
  void GameOver(std::int32_t) override { over_ = true; }

  std::optional<Vortaro> vortaro_;
  SemaFonto fonto_;
  std::optional<FenestraLudo> ludo_;
  int timerStarts_ = 0;
  int found_ = 0;
  bool over_ = false;
};

}  // namespace literfal
