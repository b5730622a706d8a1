// SPDX-License-Identifier: GPL-2.0-or-later
#include "reguloj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

#include "test_support.h"

namespace literfal {
namespace {

// The letters a test queues, then 'E'.
struct ScriptedFonto : testing::ScriptedLetters {
  ScriptedFonto() : ScriptedLetters('E') {}
  void Queue(char letter) { queue.push_back(letter); }
};

// Records what the rules tell the program, one line per call.
class Recorder : public Observanto {
 public:
  // A null pointer will do until the first ShowCell, the one callback that reads the state.
  explicit Recorder(const Stato* stato) : stato_(stato) {}
  // The state to read cells from, once the rules that hold it are made.
  void Follow(const Stato* stato) { stato_ = stato; }
  void ShowCell(int row, int col) override {
    // The cell is read during the call, so an erasure is logged as a blank: "show 2 4" followed by
    // the separator and a space.
    Log() << "show " << row << ' ' << col << ' ' << static_cast<char>(stato_->Cell(row, col));
  }
  void WordFound(std::string_view word, std::int32_t points) override {
    Log() << "word " << word << ' ' << points;
  }
  void ScoreChanged(std::int32_t score) override { Log() << "score " << score; }
  void IntervalChanged(std::int16_t ms) override { Log() << "interval " << ms; }
  void RedrawBoard() override { Log() << "redraw"; }
  void GameOver() override { Log() << "gameover"; }

  // The last line is still in the stream until it is flushed here, so read the events through this
  // method and not from the field. The list is left empty, and the next call returns just what
  // happened since.
  std::vector<std::string> TakeEvents() {
    flush();
    return std::exchange(events, {});
  }
  std::vector<std::string> events;

 private:
  // The caller writes its text after this returns, so a line can't be stored at once. It is marked
  // pending, and the next Log or TakeEvents moves it into `events`.
  std::ostringstream& Log() {
    flush();
    pending_ = true;
    return line_;
  }
  void flush() {
    if (pending_) events.push_back(line_.str());
    line_.str("");
    pending_ = false;
  }
  const Stato* stato_;
  std::ostringstream line_;
  bool pending_ = false;
};

using Events = std::vector<std::string>;

// A game with a small word list, either program's configuration.
struct Game {
  explicit Game(int startColumn = kKonzolaKolumno,
                std::vector<std::string> words = {"KAT", "KATO", "DOM", "DOMO", "ABC", "NEO", "EN"})
      : vortaro(Vortaro::FromWords(std::move(words))),
        ludo(vortaro, recorder, hazardo, startColumn) {
    // The recorder has to exist before the rules that take it, so it starts with null and gets its
    // state here.
    recorder.Follow(&ludo.stato);
  }

  // Places a word on the board; `down` runs it along a column.
  void Put(int row, int col, std::string_view word, bool down = false) {
    // Writes straight into the state: no event is recorded, and the word must fit on the board
    // from its first cell, as nothing here checks the range.
    for (std::size_t i = 0; i < word.size(); ++i) {
      const int offset = static_cast<int>(i);
      ludo.stato.Cell(row + (down ? offset : 0), col + (down ? 0 : offset)) =
          static_cast<std::uint8_t>(word[i]);
    }
  }
  std::string Row(int row) const {
    std::string text;
    for (int c = 0; c < kLargho; ++c) text += static_cast<char>(ludo.stato.Cell(row, c));
    return text;
  }

  // Members are built in the order of their declaration, and `ludo` is constructed from the other
  // three, so it must stay last.
  Vortaro vortaro;
  ScriptedFonto hazardo;
  Recorder recorder{nullptr};
  Reguloj ludo;
};

// The bag by the rules, run by run in its order: each letter code and how many of the 100
// places it fills. The accented letters are written by their codes: 91 Ŝ, 92 Ĝ, 93 Ĉ,
// 94 Ĥ, 95 Ŭ, 96 Ĵ.
struct BagRun {
  unsigned char code;
  int count;
};
constexpr BagRun kBagRuns[] = {
    {'E', 11}, {'A', 10}, {'I', 9}, {'O', 7}, {'N', 7}, {'S', 6}, {'T', 6},
    {'R', 6},  {'L', 5},  {'K', 4}, {'U', 3}, {'M', 3}, {'D', 3}, {'P', 3},
    {'J', 3},  {'V', 2},  {'G', 1}, {'F', 1}, {'C', 1}, {93, 1},  {'B', 1},
    {'H', 1},  {92, 1},   {95, 1},  {'Z', 1}, {91, 1},  {96, 1},  {94, 1},
};

// How often each letter code must come out of 100 draws.
std::map<char, int> BagCounts() {
  std::map<char, int> counts;
  // Adding rather than assigning means a code listed in two runs would merge into one entry, which
  // the count of 28 entries then reveals.
  for (const BagRun& run : kBagRuns) counts[static_cast<char>(run.code)] += run.count;
  return counts;
}

TEST(Bag, TheTwentyEightLettersInTheirCountsAndOrder) {
  const std::map<char, int> counts = BagCounts();
  ASSERT_EQ(counts.size(), 28u);  // each code in one run only
  for (const auto& [code, count] : counts) {
    EXPECT_TRUE(testing::IsGameLetter(static_cast<unsigned char>(code))) << code;
    EXPECT_EQ(std::count(ELEKTO.begin(), ELEKTO.end(), code), count) << code;
  }
  ASSERT_EQ(ELEKTO.size(), 100u);
  // Runs on across the runs without a reset, so it is the position in the whole bag: E fills 0 to
  // 10, A starts at 11.
  std::size_t at = 0;
  for (const BagRun& run : kBagRuns) {
    for (int i = 0; i < run.count; ++i, ++at) {
      EXPECT_EQ(static_cast<unsigned char>(ELEKTO[at]), run.code) << "place " << at + 1;
    }
  }
  EXPECT_EQ(at, 100u);
}

TEST(Bag, ClockSeededDrawsFollowTheCounts) {
  HorloghaFonto hazardo;
  hazardo.Seed();
  Vortaro vortaro = Vortaro::FromWords({});
  Recorder recorder(nullptr);
  Reguloj ludo(vortaro, recorder, hazardo, kKonzolaKolumno);
  constexpr int kDraws = 200000;
  std::map<char, int> seen;
  for (int i = 0; i < kDraws; ++i) ++seen[static_cast<char>(ludo.DrawLetter())];
  ASSERT_EQ(seen.size(), 28u);  // every code of the bag, nothing else
  for (const auto& [letter, count] : BagCounts()) {
    const double share = 100.0 * seen[letter] / kDraws;
    // The margin grows with the count: E, at 11, may come out between 9.05 and 12.95 percent, a
    // single letter between 0.55 and 1.45. With 200,000 draws the standard deviation of a single
    // letter's share is about 0.02, so an even generator passes whatever its seed.
    EXPECT_NEAR(share, count, 0.15 * count + 0.3) << letter;
  }
}

// Each field gets a value unlike that of a new game before the call, so the checks tell a reset
// from a field left alone. Both starts clear the board, but an interval of 150 returns to 500 in
// one and stays in the other, and Y = 3 stays in one and becomes -1 in the other.
TEST(NewGame, ConsoleResetsIntervalWindowedKeepsItAndHidesTheLetter) {
  Game console(kKonzolaKolumno);
  console.ludo.stato = Stato{};
  console.ludo.stato.INTERVAL = 150;
  console.ludo.stato.REZULTO = 900;
  console.ludo.stato.FINO = true;
  console.ludo.stato.Y = 3;
  console.Put(8, 0, "KAT");
  console.ludo.NovaLudoKonzola();
  EXPECT_EQ(console.ludo.stato.INTERVAL, 500);
  EXPECT_FALSE(console.ludo.stato.FINO);
  EXPECT_EQ(console.ludo.stato.Y, 3);  // left as it was
  EXPECT_EQ(console.ludo.stato.KRUCVORTO, Stato::Empty());
  EXPECT_EQ(console.ludo.stato.REZULTO, 0);
  EXPECT_EQ(console.hazardo.seeds, 1);

  Game windowed(kFenestraKolumno);
  windowed.ludo.stato.INTERVAL = 150;
  windowed.ludo.stato.NIVELO = windowed.ludo.stato.LASTNIVELO = 4;
  windowed.ludo.stato.Y = 3;
  windowed.ludo.NovaLudoFenestra();
  EXPECT_EQ(windowed.ludo.stato.INTERVAL, 150);
  EXPECT_EQ(windowed.ludo.stato.Y, -1);
  EXPECT_EQ(windowed.ludo.stato.NIVELO, 0);
  EXPECT_EQ(windowed.ludo.stato.LASTNIVELO, 0);
  windowed.ludo.ONKEYDOWN(Komando::Maldekstren);  // before the first tick: ignored
  EXPECT_EQ(windowed.ludo.stato.KRUCVORTO, Stato::Empty());
  EXPECT_TRUE(windowed.recorder.TakeEvents().empty());
}

TEST(Tick, TimelineOfOneLetterInAnEmptyColumn) {
  for (int start : {kKonzolaKolumno, kFenestraKolumno}) {
    Game game(start);
    game.hazardo.Queue('K');
    game.ludo.NovaLudoKonzola();
    game.ludo.ONTIMER();  // tick 1: drawn, waits above the board
    EXPECT_EQ(game.ludo.stato.LET, 'K');
    EXPECT_EQ(game.ludo.stato.Y, -1);
    EXPECT_TRUE(game.ludo.stato.FLUGAS);
    EXPECT_TRUE(game.recorder.TakeEvents().empty());
    game.ludo.ONTIMER();  // tick 2: row 0, drawn only
    EXPECT_EQ(game.recorder.TakeEvents(), Events{"show 0 " + std::to_string(start) + " K"});
    // Eight ticks, one row each, take the letter from row 0 to row 8. It still counts as flying
    // there: rest is noticed on the following tick.
    for (int row = 1; row <= 8; ++row) game.ludo.ONTIMER();  // ticks 3..10: row 8 nine ticks after
    EXPECT_EQ(game.ludo.stato.Y, 8);
    EXPECT_TRUE(game.ludo.stato.FLUGAS);
    // Drops the events of the way down, so that the next check sees the resting tick alone.
    game.recorder.TakeEvents();
    game.ludo.ONTIMER();  // tick 11: at rest, erased and drawn again in place
    EXPECT_FALSE(game.ludo.stato.FLUGAS);
    const std::string cell = "8 " + std::to_string(start);
    EXPECT_EQ(game.recorder.TakeEvents(), (Events{"show " + cell + "  ", "show " + cell + " K"}));
    game.hazardo.Queue('A');
    // A lone K makes no word, so it is still on the board when the next letter is drawn.
    game.ludo.ONTIMER();  // tick 12: the next letter
    EXPECT_EQ(game.ludo.stato.LET, 'A');
    EXPECT_EQ(game.ludo.stato.Y, -1);
    EXPECT_EQ(game.ludo.stato.Cell(8, start), 'K');
  }
}

TEST(Keys, IgnoredWhileTheLetterWaitsAboveTheBoard) {
  Game game;
  game.ludo.NovaLudoKonzola();
  game.ludo.ONTIMER();
  for (Komando k : {Komando::Maldekstren, Komando::Dekstren, Komando::Intershanghu, Komando::Faligu,
                    Komando::Rezignu}) {
    game.ludo.ONKEYDOWN(k);
  }
  EXPECT_FALSE(game.ludo.stato.FINO);
  EXPECT_EQ(game.ludo.stato.X, kKonzolaKolumno);
  EXPECT_TRUE(game.recorder.TakeEvents().empty());
}

// A letter 'L' brought to (row, col) on an otherwise given board.
Game& Falling(Game& game, int row, int col) {
  // Sets by hand what several ticks would have done. LET, X, Y and the cell must agree, since the
  // rules move the letter using all of them. Obstacles can be placed before or after, but events
  // recorded earlier are discarded.
  game.ludo.stato.LET = 'L';
  game.ludo.stato.X = col;
  game.ludo.stato.Y = row;
  game.ludo.stato.FLUGAS = true;
  game.ludo.stato.Cell(row, col) = 'L';
  game.recorder.TakeEvents();
  return game;
}

TEST(Keys, MovesAreBlockedByEdgesAndLetters) {
  struct Case {
    int col;
    Komando key;
    // The digit is the column of the obstacle: "3" puts a Z at column 3 of row 2, the row the
    // letter is in.
    const char* neighbour;  // a letter placed beside, or null
    int expectedCol;
  } cases[] = {
      {0, Komando::Maldekstren, nullptr, 0}, {8, Komando::Dekstren, nullptr, 8},
      {4, Komando::Maldekstren, "3", 4},     {4, Komando::Dekstren, "5", 4},
      {4, Komando::Maldekstren, nullptr, 3}, {4, Komando::Dekstren, nullptr, 5},
  };
  for (const Case& c : cases) {
    Game game;
    if (c.neighbour) game.ludo.stato.Cell(2, c.neighbour[0] - '0') = 'Z';
    Falling(game, 2, c.col);
    game.ludo.ONKEYDOWN(c.key);
    EXPECT_EQ(game.ludo.stato.X, c.expectedCol);
    Events events = game.recorder.TakeEvents();
    // A blocked move must be silent too: redrawing the letter in place would fail here.
    if (c.expectedCol == c.col) {
      EXPECT_TRUE(events.empty());
    } else {  // the old cell is erased before the new one is drawn
      EXPECT_EQ(events, (Events{"show 2 " + std::to_string(c.col) + "  ",
                                "show 2 " + std::to_string(c.expectedCol) + " L"}));
    }
  }
}

TEST(Keys, DropFromRowsOneToSevenAndNotFromRowZero) {
  Game game;
  // With Z on row 6, the letter dropped from row 2 stops on row 5. The three steps are each shown
  // as an erase and a draw, six events in all, and the flight ends with the key press rather than
  // on a later tick.
  game.ludo.stato.Cell(6, 4) = 'Z';
  Falling(game, 2, 4);
  game.ludo.ONKEYDOWN(Komando::Faligu);
  EXPECT_EQ(game.ludo.stato.Y, 5);
  EXPECT_FALSE(game.ludo.stato.FLUGAS);
  EXPECT_EQ(game.recorder.TakeEvents(), (Events{"show 2 4  ", "show 3 4 L", "show 3 4  ",
                                                "show 4 4 L", "show 4 4  ", "show 5 4 L"}));

  Game top;
  Falling(top, 0, 4);
  top.ludo.ONKEYDOWN(Komando::Faligu);
  EXPECT_EQ(top.ludo.stato.Y, 0);
  EXPECT_TRUE(top.ludo.stato.FLUGAS);  // falls on: the cell below is empty
  EXPECT_TRUE(top.recorder.TakeEvents().empty());

  Game blocked;
  // From row 0 the key doesn't move the letter, yet it still settles the flight flag by the cell
  // below: empty in the game before this one, so the letter flew on; taken here, so it is at rest.
  blocked.ludo.stato.Cell(1, 4) = 'Z';
  Falling(blocked, 0, 4);
  blocked.ludo.ONKEYDOWN(Komando::Faligu);
  EXPECT_FALSE(blocked.ludo.stato.FLUGAS);
}

TEST(Keys, ALetterAtRestMovedOverAHoleFallsAgain) {
  Game game;
  game.ludo.stato.Cell(8, 4) = 'Z';
  Falling(game, 7, 4);
  // Falling leaves the letter in flight, so rest on top of the Z is set by hand. Moving right puts
  // it over the empty cell at row 8, column 5, which must set the flag again, and the next tick
  // takes it down.
  game.ludo.stato.FLUGAS = false;
  game.ludo.ONKEYDOWN(Komando::Dekstren);
  EXPECT_TRUE(game.ludo.stato.FLUGAS);
  game.ludo.ONTIMER();
  EXPECT_EQ(game.ludo.stato.Y, 8);
  EXPECT_EQ(game.ludo.stato.X, 5);
}

TEST(Keys, TradeChangesTheCellAtOnceAndEscapeAbandons) {
  Game game;
  Falling(game, 3, 4);
  game.hazardo.Queue('[');
  game.ludo.ONKEYDOWN(Komando::Intershanghu);
  EXPECT_EQ(game.ludo.stato.Cell(3, 4), '[');
  EXPECT_EQ(game.recorder.TakeEvents(), Events{"show 3 4 ["});
  game.ludo.ONKEYDOWN(Komando::Rezignu);
  EXPECT_TRUE(game.ludo.stato.FINO);
  EXPECT_TRUE(game.recorder.TakeEvents().empty());
}

TEST(GameOver, RowZeroThenRestThenOver) {
  for (int start : {kKonzolaKolumno, kFenestraKolumno}) {
    Game game(start);
    // The Z under the start cell stops the first letter on row 0. Nothing is queued yet, so that
    // letter is the default E, which the check of the start cell below relies on.
    game.ludo.stato.Cell(1, start) = 'Z';
    game.ludo.ONTIMER();  // drawn
    game.ludo.ONTIMER();  // row 0
    game.ludo.ONTIMER();  // at rest on row 0
    EXPECT_FALSE(game.ludo.stato.FLUGAS);
    game.recorder.TakeEvents();
    // Queued only now, after the E was drawn, so that B is the letter that finds the start cell
    // taken.
    game.hazardo.Queue('B');
    game.ludo.ONTIMER();  // start cell taken
    EXPECT_EQ(game.recorder.TakeEvents(), Events{"gameover"});
    EXPECT_TRUE(game.ludo.stato.FINO);
    EXPECT_EQ(game.ludo.stato.Y, -1);
    EXPECT_EQ(game.ludo.stato.LET, 'B');
    EXPECT_EQ(game.ludo.stato.Cell(0, start), 'E');  // the drawn B never entered
    game.ludo.ONKEYDOWN(Komando::Dekstren);
    EXPECT_TRUE(game.recorder.TakeEvents().empty());
  }
}

// ---- The word search ----

TEST(WordSearch, NothingFoundChangesNothing) {
  Game game;
  // EN is in the word list of Game, so its length alone keeps it on the board; XKQ is long enough
  // but not listed.
  game.Put(8, 0, "EN");  // a two-letter word is never looked up
  game.Put(7, 0, "XKQ");
  const auto before = game.ludo.stato.KRUCVORTO;
  game.ludo.CIUJVORTOJ();
  EXPECT_EQ(game.ludo.stato.KRUCVORTO, before);
  EXPECT_TRUE(game.recorder.TakeEvents().empty());
  EXPECT_EQ(game.ludo.stato.REZULTO, 0);
}

// Every case holds one word on an empty board, so the score is that word's weight and the board
// must end empty. Words down a column cross the border between rows 4 and 5: DOMO from row 2 gives
// 3*3*3*2 = 54, ABC from row 4 gives 3*2*2 = 12.
TEST(WordSearch, WeightsByRowsAndDirection) {
  struct Case {
    int row, col;
    const char* word;
    bool down;
    int points;
  } cases[] = {
      {4, 2, "KAT", false, 27},  {5, 2, "KAT", false, 8},  {8, 0, "KATO", false, 16},
      {0, 0, "DOMO", false, 81}, {3, 6, "KATO", true, 36}, {2, 0, "DOMO", true, 54},
      {6, 8, "ABC", true, 8},    {4, 1, "ABC", true, 12},  {0, 3, "NEO", true, 27},
  };
  for (const Case& c : cases) {
    Game game;
    game.Put(c.row, c.col, c.word, c.down);
    game.ludo.CIUJVORTOJ();
    EXPECT_EQ(game.ludo.stato.REZULTO, c.points) << c.word << " at " << c.row << "," << c.col;
    EXPECT_EQ(game.ludo.stato.KRUCVORTO, Stato::Empty()) << c.word;
  }
}

TEST(WordSearch, LongerWordFromTheSameStartAndWordsInsideRuns) {
  Game game;
  game.Put(8, 0, "ZKATOZ");
  game.ludo.CIUJVORTOJ();
  // KATO at 16 beats KAT at 8 from the same start. The two Z stay in their columns, since letters
  // fall but don't close up sideways.
  EXPECT_EQ(game.Row(8), "Z    Z   ");
  EXPECT_EQ(game.recorder.TakeEvents(),
            (Events{"word KATO 16", "score 16", "interval 450", "redraw"}));
}

// A list whose words use every letter on the board, so that no letter is a gap to the
// search and the lengths it tries are what decide: a seven-letter word is found whole, and a
// word inside a longer run of letters is found at each place it stands.
TEST(WordSearch, SevenLettersAndWordsInsideLongerRuns) {
  struct Case {
    const char* what;
    const char* row8;
    Events events;
    const char* after;
  } cases[] = {
      {"seven letters beat the three at their start",
       "ABCDEFG",
       {"word ABCDEFG 128", "score 128", "interval 450", "redraw"},
       "         "},
      {"a word inside a run of nine, then again in what is left",
       "GCABGGCAB",
       {"word CAB 8", "score 8", "interval 450", "redraw", "word CAB 8", "score 16", "redraw"},
       "G   GG   "},
  };
  for (const Case& c : cases) {
    Game game(kKonzolaKolumno, {"ABCDEFG", "ABC", "CAB", "GGG", "DEF"});
    game.Put(8, 0, c.row8);
    game.ludo.CIUJVORTOJ();
    EXPECT_EQ(game.recorder.TakeEvents(), c.events) << c.what;
    EXPECT_EQ(game.Row(8), c.after) << c.what;
  }
}

// The expected winner is the second word of its case throughout, so the order of placing can't
// produce the result. Both words of a case weigh the same: DOM down from row 0 and KAT across row
// 4 are each 3*3*3 = 27.
TEST(WordSearch, TieBreaksFollowTheScanOrder) {
  struct Case {
    const char* what;
    std::vector<std::tuple<int, int, const char*, bool>> words;
    const char* first;  // the word reported first
  } cases[] = {
      // A row word and a column word both of weight 27: the row goes first.
      {"row before column", {{0, 0, "DOM", true}, {4, 4, "KAT", false}}, "word KAT 27"},
      {"upper row first", {{6, 0, "KAT", false}, {5, 4, "DOM", false}}, "word DOM 8"},
      {"leftmost in a row", {{7, 5, "DOM", false}, {7, 0, "KAT", false}}, "word KAT 8"},
      {"leftmost column", {{6, 3, "KAT", true}, {6, 1, "DOM", true}}, "word DOM 8"},
  };
  for (const auto& c : cases) {
    Game game;
    for (const auto& [row, col, word, down] : c.words) game.Put(row, col, word, down);
    game.ludo.CIUJVORTOJ();
    const Events events = game.recorder.TakeEvents();
    // Stops the test here when nothing was reported, because front() on an empty vector is
    // undefined.
    ASSERT_FALSE(events.empty()) << c.what;
    // Only the first report matters: once that word is gone the letters have moved, and the second
    // is found on another board.
    EXPECT_EQ(events.front(), c.first) << c.what;
  }
}

TEST(WordSearch, CascadeReportsEachWordAndSettlesEveryColumnBeforeOneRedraw) {
  // Removing NEO from row 8 lets K, A and T fall from rows 6, 7 and 5 into KAT on row 8,
  // which exists only once all three columns have settled.
  Game game;
  game.Put(6, 0, "K");
  game.Put(7, 1, "A");
  game.Put(5, 2, "T");
  game.Put(8, 0, "NEO");
  game.Put(8, 3, "ZZ");
  game.ludo.CIUJVORTOJ();
  // The interval drops once: the first word takes the level from 0 to 1, and a score of 16 is
  // still level 1.
  EXPECT_EQ(game.recorder.TakeEvents(), (Events{"word NEO 8", "score 8", "interval 450", "redraw",
                                                "word KAT 8", "score 16", "redraw"}));
  EXPECT_EQ(game.Row(8), "   ZZ    ");
}

// The level is the score divided by 500, plus 1, and a step of 50 is due when it differs from the
// last one. 480 + 27 = 507 goes from level 1 to 2. 940 + 81 = 1021 goes from 2 to 3, although the
// score passes both 1000 and, counted from zero, two multiples; one word gives one step.
TEST(WordSearch, IntervalSteps) {
  struct Case {
    const char* what;
    std::int32_t score;
    std::int16_t interval;
    std::int32_t lastLevel;
    const char* word;  // placed in row 0: DOMO 81, KAT 27
    std::int16_t expected;
  } cases[] = {
      {"first word always", 0, 500, 0, "KAT", 450},
      {"same level: no step", 100, 450, 1, "KAT", 450},
      {"crossing 500", 480, 450, 1, "KAT", 400},
      {"crossing two multiples: one step", 940, 300, 2, "DOMO", 250},
      {"floor", 480, 50, 1, "DOMO", 50},
      {"step to the floor", 480, 100, 1, "DOMO", 50},
  };
  for (const Case& c : cases) {
    Game game;
    game.ludo.stato.REZULTO = c.score;
    game.ludo.stato.INTERVAL = c.interval;
    game.ludo.stato.NIVELO = game.ludo.stato.LASTNIVELO = c.lastLevel;
    game.Put(0, 0, c.word);
    game.ludo.CIUJVORTOJ();
    EXPECT_EQ(game.ludo.stato.INTERVAL, c.expected) << c.what;
    // Holds in the floor case as well: the level moves on to 2 while the interval stays at 50.
    EXPECT_EQ(game.ludo.stato.NIVELO, game.ludo.stato.REZULTO / 500 + 1) << c.what;
    EXPECT_EQ(game.ludo.stato.LASTNIVELO, game.ludo.stato.NIVELO) << c.what;
  }
}

TEST(WordSearch, ATradedLetterTakesPartAsTheNewLetter) {
  Game game;
  game.Put(8, 0, "KA");
  Falling(game, 8, 2);
  game.ludo.stato.FLUGAS = false;
  game.hazardo.Queue('T');
  game.ludo.ONKEYDOWN(Komando::Intershanghu);
  game.ludo.ONTIMER();
  EXPECT_EQ(game.ludo.stato.REZULTO, 8);
}

}  // namespace
}  // namespace literfal
