// SPDX-License-Identifier: GPL-2.0-or-later
// The rules of the game, shared by the three front ends (console, window, page): the board, the
// letter in play with its tick and keys, and the word search with its scoring, levels and speed.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "literoj.h"
#include "vortunit.h"

namespace literfal {

inline constexpr int kLargho = 9;  // board rows and columns
// The column where new letters enter differs between the console game and the windowed game
// (the window's and the page's, FenestraLudo) on purpose: the middle column in the console,
// the one to its right in the windowed game.
// Pinned by the tests console.e2e.Ludo (its first letter stands in board column 4) and
// windowed.ludo (TestLudo::firstLetterEntersAtTheSecondTick: column 5).
inline constexpr int kKonzolaKolumno = 4;
inline constexpr int kFenestraKolumno = 5;
inline constexpr std::int16_t kKomencaIntervalo = 500;  // ms
inline constexpr std::int16_t kPlejMalgrandaIntervalo = 50;
inline constexpr std::int16_t kIntervalPasho = 50;

// One running game. The board is stored row after row; row 0 is the top.
struct Stato {
  std::array<std::uint8_t, kLargho* kLargho> KRUCVORTO = Empty();
  std::uint8_t LET = 'A';
  std::int32_t X = 0;
  std::int32_t Y = -1;  // -1: a drawn letter waits above the board
  bool FLUGAS = false;
  std::int32_t REZULTO = 0;
  std::int32_t NIVELO = 0;
  std::int32_t LASTNIVELO = 0;
  std::int16_t INTERVAL = kKomencaIntervalo;
  bool FINO = false;  // the game is over (set at every game over, and by Escape in the console)

  std::uint8_t& Cell(int row, int col) { return KRUCVORTO[row * kLargho + col]; }
  std::uint8_t Cell(int row, int col) const { return KRUCVORTO[row * kLargho + col]; }
  bool IsEmpty(int row, int col) const { return Cell(row, col) == kMalplena; }

  static std::array<std::uint8_t, kLargho * kLargho> Empty() {
    std::array<std::uint8_t, kLargho * kLargho> board;
    board.fill(kMalplena);
    return board;
  }
};

// Where new letters come from: a position 0..99 of ELEKTO.
class HazardaFonto {
 public:
  virtual ~HazardaFonto() = default;
  virtual void Seed() = 0;  // at every new game
  virtual int Pozicio() = 0;
};

// A real pseudo-random generator, seeded from the clock at every new game.
class HorloghaFonto : public HazardaFonto {
 public:
  void Seed() override;
  int Pozicio() override;

 private:
  std::mt19937 generator_;
};

// What the rules tell the program running them.
class Observanto {
 public:
  virtual ~Observanto() = default;
  // A board cell changed; show it as the board now holds it.
  virtual void ShowCell(int row, int col) = 0;
  // A word was removed and earns `points` (the word in letter codes).
  virtual void WordFound(std::string_view word, std::int32_t points) = 0;
  // REZULTO changed.
  virtual void ScoreChanged(std::int32_t score) = 0;
  // INTERVAL changed.
  virtual void IntervalChanged(std::int16_t milliseconds) = 0;
  // The letters above a removed word have fallen: show the whole board.
  virtual void RedrawBoard() = 0;
  // The start cell was taken: the drawn letter stays off the board.
  virtual void GameOver() = 0;
};

// The player's commands: move left, move right, trade the letter for another from the bag,
// drop, give up (the console's Escape), none. Each program maps its own keys to them.
enum class Komando { Maldekstren, Dekstren, Intershanghu, Faligu, Rezignu, Nenio };

class Reguloj {
 public:
  Reguloj(const Vortaro& vortaro, Observanto& observanto, HazardaFonto& hazardo, int startColumn);

  // The console's and the windowed game's new games differ on purpose: the console starts
  // every game at the first speed, the windowed game keeps the speed the last game reached and
  // lets no key act until the new game's first letter enters. Pinned by the test
  // core.NewGame.ConsoleResetsIntervalWindowedKeepsItAndHidesTheLetter, and in the window by
  // windowed.ludo (TestLudo::newGameMidGameKeepsTheInterval).
  //
  // The console program's new game: FINO, seed, levels, score, FLUGAS, INTERVAL 500,
  // board. The program empties its last-word lines itself.
  void NovaLudoKonzola();
  // The windowed game's new game (FenestraLudo): seed, levels, score, FLUGAS, board. The interval
  // is kept; Y := -1 so that no key acts before the first letter enters.
  void NovaLudoFenestra();

  void ONTIMER();
  void ONKEYDOWN(Komando komando);
  void CIUJVORTOJ();

  std::uint8_t DrawLetter();

  Stato stato;

 private:
  void Set(int row, int col, std::uint8_t code);
  void MoveTo(int newX, int newY);
  void Fall();
  void ResetCommon();

  const Vortaro& vortaro_;
  Observanto& observanto_;
  HazardaFonto& hazardo_;
  int startColumn_;
};

}  // namespace literfal
