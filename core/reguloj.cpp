#include "reguloj.h"

#include <chrono>

namespace literfal {

void HorloghaHazardo::Seed() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  generator_.seed(static_cast<std::mt19937::result_type>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

int HorloghaHazardo::Pozicio() {
  std::uniform_int_distribution<int> position(0, static_cast<int>(ELEKTO.size()) - 1);
  return position(generator_);
}

Ludo::Ludo(const Vortaro& vortaro, Vidilo& vidilo, Hazardo& hazardo, int startColumn)
    : vortaro_(vortaro), vidilo_(vidilo), hazardo_(hazardo), startColumn_(startColumn) {}

std::uint8_t Ludo::DrawLetter() {
  return static_cast<std::uint8_t>(ELEKTO[static_cast<std::size_t>(hazardo_.Pozicio())]);
}

void Ludo::ResetCommon() {
  hazardo_.Seed();
  stato.NIVELO = 0;
  stato.LASTNIVELO = 0;
  stato.REZULTO = 0;
  stato.FLUGAS = false;
}

void Ludo::NovaLudoKonzola() {
  stato.FINO = false;
  ResetCommon();
  stato.INTERVAL = kKomencaIntervalo;
  stato.KRUCVORTO = Stato::Empty();
}

void Ludo::NovaLudoFenestra() {
  ResetCommon();
  stato.KRUCVORTO = Stato::Empty();
  // Until the first letter enters, no key may act on the previous game's position.
  stato.Y = -1;
}

void Ludo::Set(int row, int col, std::uint8_t code) {
  stato.Cell(row, col) = code;
  vidilo_.ShowCell(row, col);
}

void Ludo::ONTIMER() {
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
      vidilo_.GameOver();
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
void Ludo::MoveTo(int newX, int newY) {
  Set(stato.Y, stato.X, kMalplena);
  stato.X = newX;
  stato.Y = newY;
  Set(stato.Y, stato.X, stato.LET);
}

void Ludo::ONKEYDOWN(Komando komando) {
  Stato& s = stato;
  if (s.Y == -1) return;  // a letter is entering, or the game is over
  switch (komando) {
    case Komando::Maldekstren:
      if (s.X > 0 && s.IsEmpty(s.Y, s.X - 1)) MoveTo(s.X - 1, s.Y);
      break;
    case Komando::Dekstren:
      if (s.X < kLargho - 1 && s.IsEmpty(s.Y, s.X + 1)) MoveTo(s.X + 1, s.Y);
      break;
    case Komando::Hazardo:
      s.LET = DrawLetter();
      Set(s.Y, s.X, s.LET);
      break;
    case Komando::Faligu:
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
  std::string word;
  bool column = false;
  int row = 0;
  int col = 0;
};

constexpr int Factor(int row) { return row <= 4 ? 3 : 2; }

}  // namespace

void Ludo::CIUJVORTOJ() {
  Stato& s = stato;
  for (;;) {
    Trovo best;
    auto consider = [&](const std::string& candidate, std::int32_t weight, bool column, int row,
                        int col) {
      if (candidate.size() >= 3 && vortaro_.EKZISTAS(candidate) && weight > best.weight) {
        best = Trovo{weight, candidate, column, row, col};
      }
    };
    for (int r = 0; r < kLargho; ++r) {
      for (int start = 0; start <= kLargho - 3; ++start) {
        std::string candidate;
        std::int32_t weight = 1;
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
    if (best.weight <= 1) return;

    for (std::size_t i = 0; i < best.word.size(); ++i) {
      const int offset = static_cast<int>(i);
      s.Cell(best.row + (best.column ? offset : 0), best.col + (best.column ? 0 : offset)) =
          kMalplena;
    }
    vidilo_.WordFound(best.word, best.weight);
    s.REZULTO += best.weight;
    vidilo_.ScoreChanged(s.REZULTO);
    s.NIVELO = s.REZULTO / 500 + 1;
    if (s.NIVELO != s.LASTNIVELO && s.INTERVAL > kPlejMalgrandaIntervalo) {
      s.INTERVAL = static_cast<std::int16_t>(s.INTERVAL - kIntervalPasho);
      vidilo_.IntervalChanged(s.INTERVAL);
    }
    s.LASTNIVELO = s.NIVELO;
    Fall();
    vidilo_.RedrawBoard();
  }
}

// Each column in turn, sweeping top to bottom until nothing moves.
void Ludo::Fall() {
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
