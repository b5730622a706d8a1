// SPDX-License-Identifier: GPL-2.0-or-later
// What the benchmarks play the rules with: a program that shows nothing and a letter source
// that always gives the same letter.
#pragma once

#include <cstdint>
#include <string_view>

#include "reguloj.h"

namespace literfal {

// A program that shows nothing: the rules run, only the found words are counted.
class SilentObservanto : public Observanto {
 public:
  void ShowCell(int, int) override {}
  void WordFound(std::string_view, std::int32_t) override { ++words; }
  void ScoreChanged(std::int32_t) override {}
  void IntervalChanged(std::int16_t) override {}
  void RedrawBoard() override {}
  void GameOver() override {}
  int words = 0;
};

// Always the first letter of the bag; the word search never draws one.
class FixedFonto : public HazardaFonto {
 public:
  void Seed() override {}
  int Pozicio() override { return 0; }
};

}  // namespace literfal
