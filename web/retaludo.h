// SPDX-License-Identifier: GPL-2.0-or-later
// The game as the web page plays it: the windowed program's game (its start column, its new
// game, its list of the last four words) over the shared rules, with a seeded letter source
// so that a game can be replayed, and the results table in memory. The page keeps the table
// in the browser's storage; this side only enters results and shows the lines.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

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

class RetaLudo : public Observanto {
 public:
  static constexpr std::size_t kVortojMontrataj = 4;  // words the list shows

  // False when `bytes` is shorter than the word list.
  bool LoadWords(std::string_view bytes);
  bool HasWords() const { return reguloj_.has_value(); }

  void NovaLudo(std::uint32_t seed);
  void Tiko();
  void Klavo(Komando komando);

  const Stato& State() const { return reguloj_->stato; }
  bool Finita() const { return finita_; }
  // The last words found, oldest first, each "WORD points" in letter codes.
  const std::vector<std::string>& Vortoj() const { return vortoj_; }
  // Every word found in this game (or the last one, once it is over), oldest first, in
  // letter codes, each followed by a space: the page looks up their meanings.
  const std::string& TrovitajVortoj() const { return trovitaj_; }
  // Words found since the last call (a beep each while the music plays).
  int TakeFoundCount();

  Plej plej = Plej::Defaults();

  // A result line of the table as the page shows it: the name's bytes read as UTF-8 where
  // they are valid UTF-8 (else as Latin-1), control characters shown as "?" so that a name
  // never breaks its line, nor turns it around (IsHiddenInName).
  std::string ShownLine(int place) const;

 private:
  void ShowCell(int, int) override {}
  void WordFound(std::string_view word, std::int32_t points) override;
  void ScoreChanged(std::int32_t) override {}
  void IntervalChanged(std::int16_t) override {}
  void RedrawBoard() override {}
  void GameOver() override { finita_ = true; }

  std::optional<Vortaro> vortaro_;
  SemaFonto fonto_;
  std::optional<Reguloj> reguloj_;
  std::vector<std::string> vortoj_;
  std::string trovitaj_;
  int found_ = 0;
  bool finita_ = false;
};

}  // namespace literfal
