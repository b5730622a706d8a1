// SPDX-License-Identifier: GPL-2.0-or-later
// The shipped word list data/VORTOJ.BIN: its size, its record format, its order, and
// that the loader and the lookup find what it holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"
#include "vortdosiero.h"

namespace literfal {
namespace {

const std::string kPath = std::string(LITERFAL_DATA_DIR) + "/VORTOJ.BIN";

using testing::IsGameLetter;

class ShippedWordList : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bytes_ = new std::string(testing::ReadFile(kPath));
    vortaro_ = new Vortaro(INITVORT(kPath));
  }
  static void TearDownTestSuite() {
    delete vortaro_;
    delete bytes_;
  }
  // The word of record n (1..17702) straight from the file's bytes.
  static std::string RecordWord(int n) {
    const std::size_t at = static_cast<std::size_t>(n - 1) * kRikordo;
    return bytes_->substr(at + 1, static_cast<unsigned char>((*bytes_)[at]));
  }

  static std::string* bytes_;
  static Vortaro* vortaro_;
};
std::string* ShippedWordList::bytes_ = nullptr;
Vortaro* ShippedWordList::vortaro_ = nullptr;

TEST_F(ShippedWordList, IsExactly17702RecordsOfEightBytes) {
  EXPECT_EQ(std::filesystem::file_size(kPath), kVortaroBajtoj);
  EXPECT_EQ(bytes_->size(), 141616u);
}

TEST_F(ShippedWordList, EveryRecordIsThreeToSevenGameLettersFollowedByZeros) {
  ASSERT_EQ(bytes_->size(), kVortaroBajtoj);
  for (int n = 1; n <= VORTNOMBRO; ++n) {
    const std::size_t at = static_cast<std::size_t>(n - 1) * kRikordo;
    const unsigned length = static_cast<unsigned char>((*bytes_)[at]);
    ASSERT_GE(length, 3u) << "record " << n;
    ASSERT_LE(length, 7u) << "record " << n;
    for (unsigned k = 1; k < kRikordo; ++k) {
      const auto code = static_cast<unsigned char>((*bytes_)[at + k]);
      if (k <= length) {
        ASSERT_TRUE(IsGameLetter(code)) << "record " << n << " byte " << k << " is " << int(code);
      } else {
        ASSERT_EQ(code, 0) << "record " << n << " byte " << k;
      }
    }
  }
}

TEST_F(ShippedWordList, RecordsStandStrictlyAscendingInTheWordOrder) {
  ASSERT_EQ(bytes_->size(), kVortaroBajtoj);
  for (int n = 2; n <= VORTNOMBRO; ++n) {
    ASSERT_LT(CompareWords(RecordWord(n - 1), RecordWord(n)), 0)
        << "records " << n - 1 << " \"" << RecordWord(n - 1) << "\" and " << n << " \""
        << RecordWord(n) << "\"";
  }
}

TEST_F(ShippedWordList, LoaderGivesTheFileRecordByRecord) {
  ASSERT_EQ(bytes_->size(), kVortaroBajtoj);
  for (int n : {1, 2, 6181, 6182, 10807, 10808, 17701, VORTNOMBRO}) {
    EXPECT_EQ(vortaro_->Vorto(n), RecordWord(n)) << "record " << n;
  }
}

TEST_F(ShippedWordList, FirstAndLastRecordsAreFound) {
  EXPECT_EQ(vortaro_->Vorto(1), "ABAKO");
  EXPECT_EQ(vortaro_->Vorto(VORTNOMBRO), "`USAN");  // ĵusan
  EXPECT_TRUE(vortaro_->EKZISTAS(vortaro_->Vorto(1)));
  EXPECT_TRUE(vortaro_->EKZISTAS(vortaro_->Vorto(VORTNOMBRO)));
}

TEST_F(ShippedWordList, EverydayWordsAreFound) {
  // Accented letters: [ ŝ, \ ĝ, ] ĉ, ^ ĥ, _ ŭ, ` ĵ.
  const char* const kWords[] = {
      "DOMO",      // house
      "BELA",      // beautiful
      "KATO",      // cat
      "]AMBRO",    // ĉambro, room
      "HUNDO",     // dog
      "HUNDOJ",    // dogs
      "AKVO",      // water
      "PANO",      // bread
      "ESTAS",     // is
      "KAJ",       // and
      "[IPO",      // ŝipo, ship
      "\\ARDENO",  // ĝardeno, garden
      "`A_DO",     // ĵaŭdo, Thursday
      "ANKA_",     // ankaŭ, also
      "]EVALO",    // ĉevalo, horse
      "E^O",       // eĥo, echo
  };
  for (const char* word : kWords) EXPECT_TRUE(vortaro_->EKZISTAS(word)) << word;
}

TEST_F(ShippedWordList, NamesLettersOutsideTheGameAndOverlongKeysAreNotFound) {
  const char* const kKeys[] = {
      "DOM",        // a word less its ending
      "DOMOJNX",    // a word with a letter it cannot have
      "PARIZO",     // a place name: capitalised in the sources
      "DOMOJN",     // a real form, but one the ranking left out
      "MALBONAJN",  // longer than seven letters
  };
  for (const char* key : kKeys) EXPECT_FALSE(vortaro_->EKZISTAS(key)) << key;
}

}  // namespace
}  // namespace literfal
