// SPDX-License-Identifier: GPL-2.0-or-later
#include "reference_search.h"

#include <iterator>
#include <string>

namespace literfal::reference {

namespace {

// Finds and scores words on the letter board by exhaustive search, and produces boards to run such
// a search on. CIUJVORTOJ tries every horizontal and vertical run of letters against the
// dictionary through EKZISTAS, removes the heaviest word, updates score, level and interval, lets
// the letters fall, and starts over until no word is left. The board builders draw from a seeded
// generator, so the same seed gives the same boards.
struct Trovo {
  std::int32_t weight = 0;
  std::string word;
  bool column = false;
  int row = 0;
  int col = 0;
};

// A word's weight is the product of this factor over its letters: three letters across row 2 give
// 3*3*3 = 27, three down rows 3 to 5 give 3*3*2 = 18.
constexpr int Factor(int row) { return row <= 4 ? 3 : 2; }

// The letters of each column settle at its bottom in their order: a pass from the bottom
// up (the rules sweep top to bottom until nothing moves; both must leave the same board).
void Fall(Stato& s) {
  for (int c = 0; c < kLargho; ++c) {
    // The lowest slot not yet filled; it is never above r, so no unread letter is overwritten.
    int to = kLargho - 1;
    for (int r = kLargho - 1; r >= 0; --r) {
      if (s.IsEmpty(r, c)) continue;
      const std::uint8_t letter = s.Cell(r, c);
      // Clear before writing: when r equals to, the reverse order would erase the letter.
      s.Cell(r, c) = kMalplena;
      s.Cell(to--, c) = letter;
    }
  }
}

std::uint8_t BagLetter(std::mt19937& generator) {
  return static_cast<std::uint8_t>(ELEKTO[generator() % ELEKTO.size()]);
}

class SeededFonto : public HazardaFonto {
 public:
  explicit SeededFonto(std::uint32_t seed) : generator_(seed) {}
  // Does nothing, so the sequence stays fixed by the constructor's seed.
  void Seed() override {}
  int Pozicio() override { return static_cast<int>(generator_() % ELEKTO.size()); }

 private:
  std::mt19937 generator_;
};

class SilentObservanto : public Observanto {
 public:
  void ShowCell(int, int) override {}
  void WordFound(std::string_view, std::int32_t) override {}
  void ScoreChanged(std::int32_t) override {}
  void IntervalChanged(std::int16_t) override {}
  void RedrawBoard() override {}
  void GameOver() override {}
};

}  // namespace

// Binary search, which needs the records sorted in CompareWords order. The bounds count from 1,
// the records from 0, hence mid - 1.
bool EKZISTAS(const Vortaro& vortaro, std::string_view key) {
  int low = 1;
  int high = VORTNOMBRO;
  while (low <= high) {
    const int mid = (low + high) / 2;
    const int order = CompareWords(RecordWord(vortaro.Bytes(), mid - 1), key);
    if (order < 0) {
      low = mid + 1;
    } else if (order > 0) {
      high = mid - 1;
    } else {
      return true;
    }
  }
  return false;
}

void CIUJVORTOJ(Stato& s, const Vortaro& vortaro, Observanto& observanto) {
  for (;;) {
    Trovo best;
    auto consider = [&](const std::string& candidate, std::int32_t weight, bool column, int row,
                        int col) {
      // The strict comparison lets the first of equal weights win: rows before columns, then scan
      // order.
      if (candidate.size() >= 3 && EKZISTAS(vortaro, candidate) && weight > best.weight) {
        best = Trovo{weight, candidate, column, row, col};
      }
    };
    for (int r = 0; r < kLargho; ++r) {
      for (int start = 0; start <= kLargho - 3; ++start) {
        std::string candidate;
        std::int32_t weight = 1;
        // Each step tests one longer prefix; an empty cell ends the run.
        for (int c = start; c < kLargho && !s.IsEmpty(r, c); ++c) {
          weight *= Factor(r);
          candidate += static_cast<char>(s.Cell(r, c));
          consider(candidate, weight, false, r, start);
        }
      }
    }
    for (int c = 0; c < kLargho; ++c) {
      for (int start = 0; start <= kLargho - 3; ++start) {
        std::string candidate;
        std::int32_t weight = 1;
        for (int r = start; r < kLargho && !s.IsEmpty(r, c); ++r) {
          candidate += static_cast<char>(s.Cell(r, c));
          weight *= Factor(r);
          consider(candidate, weight, true, start, c);
        }
      }
    }
    // A found word weighs at least 2*2*2 = 8, so this holds only when none was found. Each pass
    // removes at least three letters, so the loop ends.
    if (best.weight <= 1) return;

    for (std::size_t i = 0; i < best.word.size(); ++i) {
      const int offset = static_cast<int>(i);
      s.Cell(best.row + (best.column ? offset : 0), best.col + (best.column ? 0 : offset)) =
          kMalplena;
    }
    observanto.WordFound(best.word, best.weight);
    s.REZULTO += best.weight;
    observanto.ScoreChanged(s.REZULTO);
    // A new level (one for every 500 points) makes the game faster, down to the floor.
    const int level = s.REZULTO / 500 + 1;
    // Must be computed before LASTNIVELO is overwritten. Going from 480 to 507 points changes
    // level 1 to 2; a jump over several levels still shortens the interval by one step.
    const bool faster = level != s.LASTNIVELO && s.INTERVAL > kPlejMalgrandaIntervalo;
    s.NIVELO = level;
    s.LASTNIVELO = level;
    if (faster) {
      s.INTERVAL = static_cast<std::int16_t>(s.INTERVAL - kIntervalPasho);
      observanto.IntervalChanged(s.INTERVAL);
    }
    // Falling letters can form new words, which the next pass finds.
    Fall(s);
    observanto.RedrawBoard();
  }
}

Board FullBoard(std::mt19937& generator) {
  Board board;
  for (auto& cell : board) cell = BagLetter(generator);
  return board;
}

Board PackedBoard(std::mt19937& generator) {
  Board board = Stato::Empty();
  for (int c = 0; c < kLargho; ++c) {
    // The + 1 allows both empty and completely full columns.
    const int height = static_cast<int>(generator() % (kLargho + 1));
    for (int r = kLargho - height; r < kLargho; ++r) board[r * kLargho + c] = BagLetter(generator);
  }
  return board;
}

std::vector<Board> PlayedBoards(const Vortaro& vortaro, std::uint32_t seed, int count) {
  // Repeated entries act as odds: 3 in 10 for each sideways move, 2 in 10 for Nenio.
  constexpr Komando kKeys[] = {Komando::Maldekstren, Komando::Maldekstren,  Komando::Maldekstren,
                               Komando::Dekstren,    Komando::Dekstren,     Komando::Dekstren,
                               Komando::Faligu,      Komando::Intershanghu, Komando::Nenio,
                               Komando::Nenio};
  std::mt19937 player(seed);
  // A separate seed keeps the key choices and the game's letters on different sequences.
  SeededFonto hazardo(seed + 1);
  SilentObservanto observanto;
  Reguloj ludo(vortaro, observanto, hazardo, kKonzolaKolumno);
  ludo.NovaLudoKonzola();
  std::vector<Board> boards;
  while (boards.size() < static_cast<std::size_t>(count)) {
    if (ludo.stato.FINO) ludo.NovaLudoKonzola();
    // Copied before ONTIMER, which may change the board.
    if (!ludo.stato.FLUGAS) boards.push_back(ludo.stato.KRUCVORTO);  // this tick searches it
    ludo.ONTIMER();
    ludo.ONKEYDOWN(kKeys[player() % std::size(kKeys)]);
  }
  return boards;
}

Board BoardWithHoles(std::mt19937& generator) {
  Board board;
  for (auto& cell : board) {
    const auto kind = generator() % 60;
    // Of 60 outcomes, 20 leave a hole, 3 give an arbitrary character and 37 a bag letter. Letters
    // may hang above holes, unlike in PackedBoard.
    if (kind < 20) {
      cell = kMalplena;
    } else if (kind < 23) {
      // Covers '!' (33) to '~' (126), the printable ASCII characters without the space.
      cell = static_cast<std::uint8_t>('!' + generator() % 94);  // Q, X, digits, marks...
    } else {
      cell = BagLetter(generator);
    }
  }
  return board;
}

}  // namespace literfal::reference
