// SPDX-License-Identifier: GPL-2.0-or-later
// The word search as it stood before the prefix tree, kept as the reference: a binary
// search over the sorted records for each lookup, and a pass that builds every candidate
// of every row and column as a string and asks the list about it. The differential test
// and the benchmarks hold the programs' search against it. Also the random boards both use.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

#include "reguloj.h"
#include "vortunit.h"

namespace literfal::reference {

// At most 15 comparisons over the records 1..17702 in the word order.
bool EKZISTAS(const Vortaro& vortaro, std::string_view key);

// One whole call on `stato`: pass after pass until none finds a word, each word removed,
// reported, scored and levelled, the letters let fall and the board shown.
void CIUJVORTOJ(Stato& stato, const Vortaro& vortaro, Observanto& observanto);

using Board = std::array<std::uint8_t, kLargho * kLargho>;

// Every cell a letter of the bag.
Board FullBoard(std::mt19937& generator);
// Each column packed at the bottom, of a random height 0..9: many words and cascades.
Board PackedBoard(std::mt19937& generator);
// The boards that the word search gets in games played with `vortaro` by a player who
// presses keys at random (left, right, drop, trade or none at each tick), one game after
// another: `count` of them, from the empty board of each new game on.
std::vector<Board> PlayedBoards(const Vortaro& vortaro, std::uint32_t seed, int count);
// Letters with empty cells anywhere among them (a third of the cells), and now and then
// a character that no word holds.
Board BoardWithHoles(std::mt19937& generator);

}  // namespace literfal::reference
