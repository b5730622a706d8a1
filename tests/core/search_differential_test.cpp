// SPDX-License-Identifier: GPL-2.0-or-later
// The programs' word search and lookup against the reference of reference_search.h on
// many random boards and tables (full, packed, with holes, and as games played at
// random leave them): every report, the board, the score, the levels and the
// interval must come out the same. The seeds are fixed: 7,000 boards of each kind (half
// as many full ones), 24,500 in all; LITERFAL_DIFF_BOARDS=n runs n of each kind instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "reference_search.h"
#include "reguloj.h"
#include "vortdosiero.h"

namespace literfal {
namespace {

const Vortaro& ShippedList() {
  static const Vortaro vortaro = INITVORT(std::string(LITERFAL_DATA_DIR) + "/VORTOJ.BIN");
  return vortaro;
}

int BoardsPerKind() {
  const char* wanted = std::getenv("LITERFAL_DIFF_BOARDS");
  return wanted != nullptr ? std::max(1, std::atoi(wanted)) : 7000;
}

// Every report as one line, in order.
class Log : public Observanto {
 public:
  void ShowCell(int row, int col) override { Add("show", row * kLargho + col); }
  void WordFound(std::string_view word, std::int32_t points) override {
    Add("word " + std::string(word), points);
    ++words;
  }
  void ScoreChanged(std::int32_t score) override { Add("score", score); }
  void IntervalChanged(std::int16_t ms) override { Add("interval", ms); }
  void RedrawBoard() override { Add("redraw", 0); }
  void GameOver() override { Add("gameover", 0); }
  std::vector<std::string> events;
  int words = 0;

 private:
  void Add(const std::string& what, int value) {
    events.push_back(what + ' ' + std::to_string(value));
  }
};

class NoFonto : public HazardaFonto {
 public:
  void Seed() override {}
  int Pozicio() override { return 0; }
};

std::string Picture(const reference::Board& board) {
  std::string text;
  for (int r = 0; r < kLargho; ++r) {
    text.append(reinterpret_cast<const char*>(board.data()) + r * kLargho, kLargho);
    text += "|\n";
  }
  return text;
}

// Runs both searches from the same state, whose score and levels are drawn too; returns
// the words removed. Fails the test at the first difference.
int Compare(const Vortaro& vortaro, const reference::Board& board, std::mt19937& generator) {
  Stato start;
  start.KRUCVORTO = board;
  start.REZULTO = static_cast<std::int32_t>(generator() % 3000);
  start.INTERVAL = static_cast<std::int16_t>(kPlejMalgrandaIntervalo * (1 + generator() % 10));
  start.LASTNIVELO = generator() % 4 == 0 ? 0 : start.REZULTO / 500 + 1;  // 0: a new game
  start.NIVELO = start.LASTNIVELO;

  Log expected;
  Stato reference = start;
  reference::CIUJVORTOJ(reference, vortaro, expected);

  Log actual;
  NoFonto hazardo;
  Reguloj ludo(vortaro, actual, hazardo, kKonzolaKolumno);
  ludo.stato = start;
  ludo.CIUJVORTOJ();

  const Stato& got = ludo.stato;
  const bool same = actual.events == expected.events && got.KRUCVORTO == reference.KRUCVORTO &&
                    got.REZULTO == reference.REZULTO && got.NIVELO == reference.NIVELO &&
                    got.LASTNIVELO == reference.LASTNIVELO && got.INTERVAL == reference.INTERVAL;
  if (!same) {
    ADD_FAILURE() << "the searches differ on\n" << Picture(board) << "score " << start.REZULTO;
    EXPECT_EQ(actual.events, expected.events);
    EXPECT_EQ(Picture(got.KRUCVORTO), Picture(reference.KRUCVORTO));
    EXPECT_EQ(got.REZULTO, reference.REZULTO);
    EXPECT_EQ(got.NIVELO, reference.NIVELO);
    EXPECT_EQ(got.LASTNIVELO, reference.LASTNIVELO);
    EXPECT_EQ(got.INTERVAL, reference.INTERVAL);
  }
  return expected.words;
}

std::vector<reference::Board> Boards(reference::Board (*make)(std::mt19937&), std::uint32_t seed,
                                     int count = BoardsPerKind()) {
  std::mt19937 generator(seed);
  std::vector<reference::Board> boards;
  boards.reserve(count);
  for (int n = 0; n < count; ++n) boards.push_back(make(generator));
  return boards;
}

// Boards of one kind against the shipped list; each kind is a test of its own so that
// they run side by side.
void CompareShippedListOn(const std::vector<reference::Board>& boards) {
  std::mt19937 generator(16);
  int words = 0;
  for (std::size_t n = 0; n < boards.size() && !::testing::Test::HasFailure(); ++n) {
    words += Compare(ShippedList(), boards[n], generator);
  }
  EXPECT_GT(words, BoardsPerKind() / 50) << "too few words to compare";
}

// Half as many full boards: the reference needs the longest there, and the others cover
// more kinds of run.
TEST(SearchDifferential, ShippedListOnFullBoards) {
  CompareShippedListOn(Boards(reference::FullBoard, 1, BoardsPerKind() / 2));
}
TEST(SearchDifferential, ShippedListOnPackedBoards) {
  CompareShippedListOn(Boards(reference::PackedBoard, 2));
}
TEST(SearchDifferential, ShippedListOnBoardsWithHoles) {
  CompareShippedListOn(Boards(reference::BoardWithHoles, 3));
}
TEST(SearchDifferential, ShippedListOnPlayedBoards) {
  CompareShippedListOn(reference::PlayedBoards(ShippedList(), 4, BoardsPerKind()));
}

// Keys around every word of the list: the word, its prefixes, and one letter more.
TEST(SearchDifferential, LookupOfEveryWordAndItsNeighbours) {
  const Vortaro& vortaro = ShippedList();
  int found = 0;
  for (int i = 1; i <= VORTNOMBRO; ++i) {
    const std::string word = vortaro.Vorto(i);
    std::vector<std::string> keys{word, word + 'A', word + '`', word + "EJ"};
    for (std::size_t length = 0; length < word.size(); ++length)
      keys.push_back(word.substr(0, length));
    for (const std::string& key : keys) {
      const bool expected = reference::EKZISTAS(vortaro, key);
      ASSERT_EQ(vortaro.EKZISTAS(key), expected) << key;
      found += expected ? 1 : 0;
    }
  }
  EXPECT_GT(found, VORTNOMBRO);  // every word, and the words that begin others
}

// Tables that are not the shipped list: a small list of short words over few letters,
// whose boards are full of words, and the same records shuffled out of order, where the
// binary search misses some words and the index must miss the same ones.
TEST(SearchDifferential, SmallAndUnsortedTables) {
  std::mt19937 generator(1616);
  std::vector<std::string> words;
  for (int n = 0; n < 1500; ++n) {
    std::string word;
    const auto length = 3 + generator() % 2;
    for (std::size_t i = 0; i < length; ++i) word += "EAIONSTRL"[generator() % 9];
    words.push_back(word);
  }
  const Vortaro sorted = Vortaro::FromWords(words);
  std::string shuffled(sorted.Bytes(), sorted.Bytes() + kVortaroBajtoj);
  const std::size_t firstWord = VORTNOMBRO - words.size();  // after the empty records
  for (std::size_t i = VORTNOMBRO - 1; i > firstWord; --i) {
    const std::size_t j = firstWord + generator() % (i + 1 - firstWord);
    std::swap_ranges(&shuffled[i * kRikordo], &shuffled[(i + 1) * kRikordo],
                     &shuffled[j * kRikordo]);
  }
  const Vortaro unsorted = *Vortaro::FromBytes(shuffled);
  for (const Vortaro* vortaro : {&sorted, &unsorted}) {
    int missed = 0;
    for (const std::string& word : words) {
      for (const std::string& key : {word, word.substr(0, 2), word + 'E', std::string()}) {
        ASSERT_EQ(vortaro->EKZISTAS(key), reference::EKZISTAS(*vortaro, key)) << key;
      }
      missed += reference::EKZISTAS(*vortaro, word) ? 0 : 1;
    }
    EXPECT_EQ(missed > 0, vortaro == &unsorted);
    int removed = 0;
    for (int n = 0; n < BoardsPerKind() / 20 && !::testing::Test::HasFailure(); ++n) {
      removed += Compare(*vortaro, reference::BoardWithHoles(generator), generator);
      removed += Compare(*vortaro, reference::PackedBoard(generator), generator);
    }
    EXPECT_GT(removed, vortaro == &sorted ? BoardsPerKind() / 10 : 0);
  }
}

// Whole tables out of order: random records over a few letters (many repeats), and a
// sorted table with a few records swapped. Every record's word, and that word with a
// letter more, gets the same answer from both.
TEST(SearchDifferential, LookupInTablesOutOfOrder) {
  std::mt19937 generator(17702);
  std::string random(kVortaroBajtoj, '\0');
  for (std::size_t at = 0; at < kVortaroBajtoj; at += kRikordo) {
    random[at] = static_cast<char>(generator() % 5);
    for (std::size_t i = 1; i < kRikordo; ++i) random[at + i] = "ABC"[generator() % 3];
  }
  std::string swapped(ShippedList().Bytes(), ShippedList().Bytes() + kVortaroBajtoj);
  for (int n = 0; n < 20; ++n) {
    const std::size_t i = generator() % VORTNOMBRO, j = generator() % VORTNOMBRO;
    std::swap_ranges(&swapped[i * kRikordo], &swapped[(i + 1) * kRikordo], &swapped[j * kRikordo]);
  }
  for (const std::string* bytes : {&random, &swapped}) {
    const Vortaro vortaro = *Vortaro::FromBytes(*bytes);
    int found = 0, missed = 0;
    for (int i = 1; i <= VORTNOMBRO; ++i) {
      const std::string word = vortaro.Vorto(i);
      for (const std::string& key : {word, word + 'A'}) {
        const bool expected = reference::EKZISTAS(vortaro, key);
        ASSERT_EQ(vortaro.EKZISTAS(key), expected) << key << " of record " << i;
      }
      (reference::EKZISTAS(vortaro, word) ? found : missed) += 1;
    }
    EXPECT_GT(found, 0);
    EXPECT_GT(missed, 0);  // the binary search misses some records' words
  }
}

// A list over every byte value (more letters than one mask word holds, the space and the
// zero byte among them, words of one letter): lookups agree, and an empty cell still
// ends a run on the board although "A B" is a word of the list.
TEST(SearchDifferential, TablesOverEveryByte) {
  std::vector<std::string> words{"A B", "KAT", "AB", std::string("\0\0\0", 3)};
  for (int code = 0; code < 256; ++code) {
    words.push_back({static_cast<char>(code), static_cast<char>(255 - code), 'E'});
    words.push_back({'E', static_cast<char>(code), static_cast<char>(code), 'O'});
    if (code % 3 == 0) words.push_back({static_cast<char>(code)});  // one-letter words too
  }
  const Vortaro vortaro = Vortaro::FromWords(words);
  EXPECT_GT(vortaro.Indeksa().LetterCount(), 64u);
  for (const std::string& word : words) {
    for (const std::string& key : {word, word.substr(0, 2), word + '\xff', word + ' '}) {
      ASSERT_EQ(vortaro.EKZISTAS(key), reference::EKZISTAS(vortaro, key)) << key;
    }
    EXPECT_TRUE(vortaro.EKZISTAS(word)) << word;
  }
  reference::Board board = Stato::Empty();
  const std::string row("A BKAT\xff\0E", kLargho);
  std::copy(row.begin(), row.end(), board.begin() + 8 * kLargho);
  std::mt19937 generator(256);
  EXPECT_EQ(Compare(vortaro, board, generator), 2);  // KAT and "\xff\0E", but no "A B"
}

}  // namespace
}  // namespace literfal
