// SPDX-License-Identifier: GPL-2.0-or-later
#include "reguloj.h"

#include <chrono>

namespace literfal {

void HorloghaFonto::Seed() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  generator_.seed(static_cast<std::mt19937::result_type>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

int HorloghaFonto::Pozicio() {
  std::uniform_int_distribution<int> position(0, static_cast<int>(ELEKTO.size()) - 1);
  return position(generator_);
}

Reguloj::Reguloj(const Vortaro& vortaro, Observanto& observanto, HazardaFonto& hazardo,
                 int startColumn)
    : vortaro_(vortaro), observanto_(observanto), hazardo_(hazardo), startColumn_(startColumn) {}

std::uint8_t Reguloj::DrawLetter() {
  return static_cast<std::uint8_t>(ELEKTO[static_cast<std::size_t>(hazardo_.Pozicio())]);
}

void Reguloj::ResetCommon() {
  hazardo_.Seed();
  stato.NIVELO = 0;
  stato.LASTNIVELO = 0;
  stato.REZULTO = 0;
  stato.FLUGAS = false;
}

void Reguloj::NovaLudoKonzola() {
  stato.FINO = false;
  ResetCommon();
  stato.INTERVAL = kKomencaIntervalo;
  stato.KRUCVORTO = Stato::Empty();
}

void Reguloj::NovaLudoFenestra() {
  ResetCommon();
  stato.KRUCVORTO = Stato::Empty();
  // Until the first letter enters, no key may act on the previous game's position.
  stato.Y = -1;
}

void Reguloj::Set(int row, int col, std::uint8_t code) {
  stato.Cell(row, col) = code;
  observanto_.ShowCell(row, col);
}

void Reguloj::ONTIMER() {
  Stato& s = stato;
  if (!s.FLUGAS) {
    CIUJVORTOJ();
    s.LET = DrawLetter();
    s.X = startColumn_;
    s.Y = -1;
    if (s.IsEmpty(0, s.X)) {
      s.FLUGAS = true;
    } else {
      s.FINO = true;
      observanto_.GameOver();
    }
    return;
  }
  if (s.Y != -1) Set(s.Y, s.X, kMalplena);
  s.Y += 1;
  if (s.Y == kLargho || !s.IsEmpty(s.Y, s.X)) {
    s.FLUGAS = false;
    s.Y -= 1;
  }
  Set(s.Y, s.X, s.LET);
}

// Takes the letter off its cell and puts it on (newY, newX), showing both cells.
void Reguloj::MoveTo(int newX, int newY) {
  Set(stato.Y, stato.X, kMalplena);
  stato.X = newX;
  stato.Y = newY;
  Set(stato.Y, stato.X, stato.LET);
}

void Reguloj::ONKEYDOWN(Komando komando) {
  Stato& s = stato;
  if (s.Y == -1) return;  // a letter is entering, or the game is over
  switch (komando) {
    case Komando::Maldekstren:
      if (s.X > 0 && s.IsEmpty(s.Y, s.X - 1)) MoveTo(s.X - 1, s.Y);
      break;
    case Komando::Dekstren:
      if (s.X < kLargho - 1 && s.IsEmpty(s.Y, s.X + 1)) MoveTo(s.X + 1, s.Y);
      break;
    case Komando::Intershanghu:
      s.LET = DrawLetter();
      Set(s.Y, s.X, s.LET);
      break;
    case Komando::Faligu:
      // A letter on row 0 stays where it is: it has only just come into the well, and the
      // game has always let it fall on by the tick from there (the "Y > 0" is no slip).
      while (s.Y > 0 && s.Y < kLargho - 1 && s.IsEmpty(s.Y + 1, s.X)) MoveTo(s.X, s.Y + 1);
      s.FLUGAS = false;
      break;
    case Komando::Rezignu:
      s.FINO = true;
      break;
    case Komando::Nenio:
      break;
  }
  // A letter standing over an empty cell falls on from the next tick.
  if (!s.FLUGAS && s.Y < kLargho - 1 && s.IsEmpty(s.Y + 1, s.X)) s.FLUGAS = true;
}

namespace {

struct Trovo {  // the best word of one pass
  std::int32_t weight = 0;
  bool column = false;
  int row = 0;  // its first cell
  int col = 0;
  int length = 0;
};

constexpr int Factor(int row) { return row <= 4 ? 3 : 2; }

// The board as one pass reads it: the letter number of each cell (an empty cell is 0,
// like a code that no word holds: either ends a run), and the rows and columns that hold
// three letters of the list in a row somewhere, the only ones that can hold a word.
struct Tabulo {
  std::array<Indekso::Litero, kLargho * kLargho> letters;
  unsigned rows = 0;     // bit r: row r has three letters in a row
  unsigned columns = 0;  // bit c: column c has
};

Tabulo Read(const Stato& s, const Indekso& indekso) {
  Tabulo tabulo;
  std::array<unsigned, kLargho> known{};  // bit c of row r: cell (r, c) holds a letter of the list
  for (int r = 0; r < kLargho; ++r) {
    for (int c = 0; c < kLargho; ++c) {
      const std::uint8_t code = s.Cell(r, c);
      // Masked rather than branched on: empty and taken cells mix at random.
      const auto taken = static_cast<Indekso::Litero>(-static_cast<int>(code != kMalplena));
      const Indekso::Litero letter = indekso.LetterOf(code) & taken;
      tabulo.letters[r * kLargho + c] = letter;
      known[r] |= static_cast<unsigned>(letter != 0) << c;
    }
  }
  for (int r = 0; r < kLargho; ++r) {
    tabulo.rows |= static_cast<unsigned>((known[r] & (known[r] >> 1) & (known[r] >> 2)) != 0) << r;
  }
  for (int r = 0; r + 2 < kLargho; ++r) tabulo.columns |= known[r] & known[r + 1] & known[r + 2];
  return tabulo;
}

// One direction of the pass: every row left to right, or every column top to bottom,
// lines in order and starts in order. From each start the candidate grows a letter at a
// time; the first two lead straight to their node, and the reading stops at the edge or
// as soon as no word begins with the letters read, which an empty cell (letter 0) always
// does. A candidate of three or more letters that is a word replaces the best only when
// it weighs more.
template <bool column>
void Scan(const Tabulo& tabulo, const Indekso& indekso, Trovo& best) {
  constexpr int step = column ? kLargho : 1;
  const auto& letters = tabulo.letters;
  const unsigned lines = column ? tabulo.columns : tabulo.rows;
  for (int line = 0; line < kLargho; ++line) {
    if ((lines >> line & 1u) == 0) continue;
    const int origin = column ? line : line * kLargho;
    std::array<std::int32_t, kLargho> factors{};
    for (int at = 0; at < kLargho; ++at) factors[at] = Factor(column ? at : line);
    for (int start = 0; start <= kLargho - 3; ++start) {
      const int first = origin + start * step;
      Indekso::Nodo node = indekso.Start(letters[first], letters[first + step]);
      std::int32_t weight = factors[start] * factors[start + 1];
      for (int at = start + 2; at < kLargho && node != Indekso::kNeniu; ++at) {
        node = indekso.Next(node, letters[origin + at * step]);
        weight *= factors[at];
        if (node != Indekso::kNeniu && indekso.IsWord(node) && weight > best.weight) {
          best =
              Trovo{weight, column, column ? start : line, column ? line : start, at - start + 1};
        }
      }
    }
  }
}

}  // namespace

void Reguloj::CIUJVORTOJ() {
  Stato& s = stato;
  const Indekso& indekso = vortaro_.Indeksa();
  for (;;) {
    Trovo best;
    const Tabulo tabulo = Read(s, indekso);
    Scan<false>(tabulo, indekso, best);  // rows
    Scan<true>(tabulo, indekso, best);   // columns
    if (best.weight <= 1) return;

    std::string word;
    for (int i = 0; i < best.length; ++i) {
      std::uint8_t& cell =
          s.Cell(best.row + (best.column ? i : 0), best.col + (best.column ? 0 : i));
      word += static_cast<char>(cell);
      cell = kMalplena;
    }
    observanto_.WordFound(word, best.weight);
    s.REZULTO += best.weight;
    observanto_.ScoreChanged(s.REZULTO);
    s.NIVELO = s.REZULTO / 500 + 1;
    if (s.NIVELO != s.LASTNIVELO && s.INTERVAL > kPlejMalgrandaIntervalo) {
      s.INTERVAL = static_cast<std::int16_t>(s.INTERVAL - kIntervalPasho);
      observanto_.IntervalChanged(s.INTERVAL);
    }
    s.LASTNIVELO = s.NIVELO;
    Fall();
    observanto_.RedrawBoard();
  }
}

// Each column in turn, sweeping top to bottom until nothing moves.
void Reguloj::Fall() {
  for (int c = 0; c < kLargho; ++c) {
    bool moved = true;
    while (moved) {
      moved = false;
      for (int r = 0; r < kLargho - 1; ++r) {
        if (!stato.IsEmpty(r, c) && stato.IsEmpty(r + 1, c)) {
          stato.Cell(r + 1, c) = stato.Cell(r, c);
          stato.Cell(r, c) = kMalplena;
          moved = true;
        }
      }
    }
  }
}

}  // namespace literfal
