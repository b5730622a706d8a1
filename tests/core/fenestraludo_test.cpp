// SPDX-License-Identifier: GPL-2.0-or-later
#include "fenestraludo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace literfal {
namespace {

// Records what the windowed game asks of its window, but for the cells.
class Window : public Fenestro {
 public:
  // Left out of the record, so a test that ticks, and so may draw cells, can still compare the
  // whole event list exactly.
  void ShowCell(int, int) override {}
  void RedrawBoard() override { events.push_back("redraw"); }
  void ShowScore(std::int32_t score) override {
    events.push_back("score " + std::to_string(score));
  }
  void ShowWords() override { events.push_back("words"); }
  void WordFound(std::string_view word) override { events.push_back("found " + std::string(word)); }
  void StartTimer(std::int16_t ms) override { events.push_back("start " + std::to_string(ms)); }
  void StopTimer() override { events.push_back("stop"); }
  void SetInterval(std::int16_t ms) override { events.push_back("interval " + std::to_string(ms)); }
  void GameOver(std::int32_t score) override { events.push_back("over " + std::to_string(score)); }

  // Hands over the events so far and leaves the list empty, so each comparison covers only what
  // happened since the previous call.
  std::vector<std::string> Take() { return std::exchange(events, {}); }
  std::vector<std::string> events;
};

// ludo is built from the other three members, and members are initialised in the order they are
// declared, so it has to stay last.
struct Game {
  Game() : vortaro(Vortaro::FromWords({"KATO", "DOMO"})), ludo(vortaro, letters, window) {}
  Vortaro vortaro;
  testing::ScriptedLetters letters{'E'};
  Window window;
  FenestraLudo ludo;
};

using Events = std::vector<std::string>;

TEST(WindowedGame, TheKeysOfTheWindowAndThePage) {
  const std::pair<int, Komando> keys[] = {
      {kKlavoMaldekstren, Komando::Maldekstren},
      {kKlavoDekstren, Komando::Dekstren},
      {kKlavoSupren, Komando::Intershanghu},
      {kKlavoSuben, Komando::Faligu},
      {kKlavoSpaco, Komando::Faligu},
      {'O', Komando::Nenio},
      {27, Komando::Nenio},
      {0, Komando::Nenio},
  };
  // The key is an int, so a failure prints its code: 'O' appears as 79.
  for (const auto& [key, komando] : keys) EXPECT_EQ(KomandoForKey(key), komando) << key;
}

TEST(WindowedGame, ANewGameSwitchesTheTimerOnOnceAndShowsItAll) {
  Game game;
  game.ludo.NovaLudo();
  EXPECT_EQ(game.window.Take(), (Events{"start 500", "words", "score 0", "redraw"}));
  EXPECT_TRUE(game.ludo.TimerOn());
  // A new game while one plays: the countdown that runs goes on, the speed stays.
  game.ludo.reguloj().stato.INTERVAL = 300;
  game.ludo.NovaLudo();
  // Unlike the first start, no "start 500" comes first: the timer is already on, and a second
  // start would show up here.
  EXPECT_EQ(game.window.Take(), (Events{"words", "score 0", "redraw"}));
  EXPECT_EQ(game.ludo.stato().INTERVAL, 300);
}

TEST(WindowedGame, NoTickOrKeyActsWhileTheTimerIsOff) {
  Game game;
  game.ludo.NovaLudo();
  game.ludo.Tiko();  // the letter is drawn
  game.ludo.Tiko();  // and enters row 0
  ASSERT_EQ(game.ludo.stato().Y, 0);
  game.ludo.Haltu();  // the results are shown
  game.ludo.Tiko();
  game.ludo.Klavo(Komando::Faligu);
  EXPECT_EQ(game.ludo.stato().Y, 0);
  game.ludo.NovaLudo();
  // The second tick had brought Y to 0; a new game puts it back to -1, before the first row.
  EXPECT_EQ(game.ludo.stato().Y, -1);
  // The single "stop" is from Haltu. As it left the timer off, the second NovaLudo starts it
  // again, and the ignored tick and key add nothing between.
  EXPECT_EQ(game.window.Take(), (Events{"start 500", "words", "score 0", "redraw", "stop",
                                        "start 500", "words", "score 0", "redraw"}));
}

TEST(WindowedGame, ABoxHoldsTheTimerAndLetsItRunAgain) {
  Game game;
  game.ludo.Pauzu();  // before any game: nothing runs, nothing starts
  game.ludo.Daurigu();
  EXPECT_TRUE(game.window.Take().empty());
  game.ludo.NovaLudo();
  // Drops the events of the new game, so the last check sees only the pause and the resumption.
  game.window.Take();
  game.ludo.Pauzu();
  EXPECT_FALSE(game.ludo.TimerOn());
  game.ludo.Daurigu();
  EXPECT_TRUE(game.ludo.TimerOn());
  EXPECT_EQ(game.window.Take(), (Events{"stop", "start 500"}));
}

TEST(WindowedGame, TheListKeepsTheLastFourWordsAndTheGameAllOfThem) {
  Game game;
  game.ludo.NovaLudo();
  game.window.Take();
  // Five finds for a list of four: "KATO 1" falls out, and the rest stay oldest first. The running
  // text keeps all five, without points and with a space after each.
  for (int points = 1; points <= 5; ++points) game.ludo.WordFound("KATO", points);
  EXPECT_EQ(game.ludo.LastajVortoj(),
            (std::vector<std::string>{"KATO 2", "KATO 3", "KATO 4", "KATO 5"}));
  EXPECT_EQ(game.ludo.TrovitajVortoj(), "KATO KATO KATO KATO KATO ");
  EXPECT_EQ(game.window.Take().back(), "found KATO");
  game.ludo.NovaLudo();
  EXPECT_TRUE(game.ludo.LastajVortoj().empty());
  EXPECT_TRUE(game.ludo.TrovitajVortoj().empty());
}

TEST(WindowedGame, TheEndStopsTheTimerThenHandsOnTheScore) {
  Game game;
  game.ludo.NovaLudo();
  game.ludo.reguloj().stato.Cell(0, kFenestraKolumno) = 'K';  // the start cell is taken
  // Set after NovaLudo, which begins at score 0, so that 72 can only come from the state at the
  // end.
  game.ludo.reguloj().stato.REZULTO = 72;
  game.window.Take();
  game.ludo.Tiko();
  EXPECT_EQ(game.window.Take(), (Events{"stop", "over 72"}));
  EXPECT_FALSE(game.ludo.TimerOn());
  // A tick after the end must not report the game over a second time.
  game.ludo.Tiko();
  EXPECT_TRUE(game.window.Take().empty());
}

}  // namespace
}  // namespace literfal
