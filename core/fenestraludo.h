// SPDX-License-Identifier: GPL-2.0-or-later
// The windowed game around the rules, played alike by the window (literfal) and the web page:
// its start column, its new game that keeps the speed, its list of the last four words, its
// timer (on from a new game, off at the game's end and while the results are shown, held
// while a box stands over the game) and its end. Each of the two keeps only its drawing, its
// input and its toolkit's timer, which this game switches through `Fenestro`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reguloj.h"
#include "vortunit.h"

namespace literfal {

// The window's measures, in its own pixels: a cell is the size of one letter picture, and the
// list of found words shows four entries of 20 pixels.
inline constexpr int kCelLargho = 32;
inline constexpr int kCelAlto = 45;
inline constexpr int kListLargho = 121;
inline constexpr int kListAlto = 104;
inline constexpr int kEroAlto = 20;
inline constexpr std::size_t kVortojMontrataj = 4;

inline constexpr std::string_view kLudoFinita = "La ludo estas finita";

// The windowed game's keys by their virtual-key codes, which both the window and the page
// receive: the arrows move, trade and drop the letter, the space bar drops it too. Any other
// key is Komando::Nenio.
inline constexpr int kKlavoSpaco = 32;
inline constexpr int kKlavoMaldekstren = 37;
inline constexpr int kKlavoSupren = 38;
inline constexpr int kKlavoDekstren = 39;
inline constexpr int kKlavoSuben = 40;
Komando KomandoForKey(int virtualKey);

// What the windowed game asks of the window that shows it.
class Fenestro {
 public:
  virtual ~Fenestro() = default;
  // A cell changed: show it as the board now holds it.
  virtual void ShowCell(int row, int col) = 0;
  // Show all 81 cells (after a word removed, and at a new game).
  virtual void RedrawBoard() = 0;
  virtual void ShowScore(std::int32_t score) = 0;
  // FenestraLudo::LastajVortoj changed.
  virtual void ShowWords() = 0;
  // A word was removed (in letter codes): the beep while the music plays.
  virtual void WordFound(std::string_view word) = 0;
  // The toolkit's timer: on from off with the countdown of a whole interval; off; and a new
  // interval, which starts a running countdown again.
  virtual void StartTimer(std::int16_t milliseconds) = 0;
  virtual void StopTimer() = 0;
  virtual void SetInterval(std::int16_t milliseconds) = 0;
  // The game has ended with `score`, the timer already off: stop the music, say kLudoFinita
  // and hand the score to the results, in that order.
  virtual void GameOver(std::int32_t score) = 0;
};

class FenestraLudo : public Observanto {
 public:
  // `vortaro`, `hazardo` and `fenestro` must outlive the game.
  FenestraLudo(const Vortaro& vortaro, HazardaFonto& hazardo, Fenestro& fenestro);

  // The window's activation and "Nova Ludo": the timer on (a countdown that runs goes on), the
  // rules' new game, the list emptied, the score and the whole board shown.
  void NovaLudo();
  // One tick of the timer.
  void Tiko();
  // A key's command; none acts while the timer is off (a box open, the results shown, the
  // game over).
  void Klavo(Komando komando);
  // The focus went from the game to the results: the timer stays off until a new game.
  void Haltu();
  // A box over the game (the information window): the timer is held while it is open and
  // runs again after, with a whole interval, if it ran before.
  void Pauzu();
  void Daurigu();

  bool TimerOn() const { return timerOn_; }
  const Stato& stato() const { return reguloj_.stato; }
  Reguloj& reguloj() { return reguloj_; }
  // The list of the last words found, oldest first, each "WORD points" in letter codes.
  const std::vector<std::string>& LastajVortoj() const { return lastaj_; }
  // Every word found in this game (or in the last one, once it is over), oldest first, in
  // letter codes, each followed by a space.
  const std::string& TrovitajVortoj() const { return trovitaj_; }

  // Observanto: what the rules tell the game, passed on to the window.
  void ShowCell(int row, int col) override { fenestro_.ShowCell(row, col); }
  void WordFound(std::string_view word, std::int32_t points) override;
  void ScoreChanged(std::int32_t score) override { fenestro_.ShowScore(score); }
  void IntervalChanged(std::int16_t milliseconds) override { fenestro_.SetInterval(milliseconds); }
  void RedrawBoard() override { fenestro_.RedrawBoard(); }
  void GameOver() override;

 private:
  void SetTimer(bool on);

  Fenestro& fenestro_;
  Reguloj reguloj_;
  std::vector<std::string> lastaj_;
  std::string trovitaj_;
  bool timerOn_ = false;
  bool onBeforePause_ = false;
};

}  // namespace literfal
