// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "dosiero.h"
#include "ioerror.h"
#include "test_support.h"
#include "vortdosiero.h"

namespace literfal {
namespace {

using testing::IoErrorNumberOf;
using testing::TempDir;
using testing::WordList;
using testing::WriteFile;

// Checks the word order, lookup in the fixed-size table, both loaders and the mapping from errno
// to error numbers. Tables come from a word list, from raw bytes or from a file in a temporary
// folder, and lookups then go through EKZISTAS and Vorto. On bad files INITVORT throws an IoError
// with a number, while LoadVortaroFenestra throws EFOpenError.
TEST(CompareWords, OrdersByUnsignedBytesWithPrefixesFirst) {
  struct Case {
    std::string a, b;
    int sign;
  } cases[] = {
      {"DOMO", "DOMO", 0}, {"DOM", "DOMO", -1}, {"DOMOJ", "DOMO", 1},  {"ZORGO", "[IA", -1},
      {"`US", "^OR", 1},   {"", "A", -1},       {"A\x80", "A\x7f", 1}, {"ABC", "ABD", -1},
  };
  for (const Case& c : cases) {
    const int order = CompareWords(c.a, c.b);
    // Only the sign of the result is promised, so it is reduced to -1, 0 or 1: an order of 5 gives
    // 1 - 0 = 1.
    EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.a << " vs " << c.b;
  }
}

// A full table: the fixture's words after 17702 - n empty records.
class FixtureList : public ::testing::Test {
 protected:
  const std::vector<std::string> words{"ABELO", "DOM", "DOMO",   "DOMOJN", "KATO",
                                       "ZORGI", "[IA", "]AMBRO", "`US"};
  // Members are initialised in declaration order, so words must stay above this line.
  Vortaro vortaro = Vortaro::FromWords(words);
};

TEST_F(FixtureList, FindsEveryWordAndTheLastRecord) {
  for (const auto& word : words) EXPECT_TRUE(vortaro.EKZISTAS(word)) << word;
  EXPECT_EQ(vortaro.Vorto(VORTNOMBRO), "`US");
  // Nine words fill records 17694 to 17702, so 17702 - 8 is the first of them.
  EXPECT_EQ(vortaro.Vorto(VORTNOMBRO - 8), "ABELO");
  EXPECT_EQ(vortaro.Vorto(1), "");
}

TEST_F(FixtureList, MissesNeighboursThatAreNotRecords) {
  // The keys include prefixes and extensions of records, and DOMOJ, which sorts between DOMO and
  // DOMOJN.
  for (const char* key :
       {"ABEL", "KATOJ", "DOMOJ", "DO", "ZORGIS", "[I", "ABELOABELO", "DOMOJNO"}) {
    EXPECT_FALSE(vortaro.EKZISTAS(key)) << key;
  }
}

TEST(Vortaro, KeysOfEightOrNineLettersAreNeverFound) {
  // A record whose length byte says 8 is read as 7 letters, so no 8-letter key matches it.
  std::string bytes(kVortaroBajtoj, '\0');
  // The length byte and seven letters fill all 8 bytes of the record, leaving no zero after the
  // word.
  std::string last = std::string(1, '\x08') + "ABCDEFG";
  bytes.replace(kVortaroBajtoj - kRikordo, kRikordo, last);
  const Vortaro vortaro = *Vortaro::FromBytes(bytes);
  EXPECT_EQ(vortaro.Vorto(VORTNOMBRO), "ABCDEFG");
  EXPECT_TRUE(vortaro.EKZISTAS("ABCDEFG"));
  EXPECT_FALSE(vortaro.EKZISTAS("ABCDEFGH"));
  EXPECT_FALSE(vortaro.EKZISTAS("ABCDEFGHI"));
}

TEST(Vortaro, FileLoadingByBothPrograms) {
  TempDir dir;
  const std::string full = WordList({"KATO"});
  struct Case {
    const char* what;
    std::string bytes;  // empty name: no file at all
    int number;         // 0: loads
  } cases[] = {
      {"exact", full, 0},
      {"one byte long", full + "X", 0},
      {"much longer", full + std::string(5000, '\xff'), 0},
      {"one byte short", full.substr(0, kVortaroBajtoj - 1), kLegEraro},
      {"empty", "", kLegEraro},
  };
  for (const Case& c : cases) {
    // Each case reuses one path; opening for writing truncates, so a short case keeps no bytes of
    // the longer one before it.
    const std::string path = dir / "VORTOJ.BIN";
    WriteFile(path, c.bytes);
    if (c.number == 0) {
      EXPECT_TRUE(INITVORT(path).EKZISTAS("KATO")) << c.what;
      EXPECT_TRUE(LoadVortaroFenestra(path).EKZISTAS("KATO")) << c.what;
      continue;
    }
    try {
      INITVORT(path);
      ADD_FAILURE() << c.what << " loaded";
    } catch (const IoError& error) {
      EXPECT_EQ(error.Number(), c.number) << c.what;
      // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
      // system's wording free.
      EXPECT_EQ(IoErrorLine(error).rfind("IO-Error 100 " + path + ": ", 0), 0u) << c.what;
    }
    try {
      LoadVortaroFenestra(path);
      ADD_FAILURE() << c.what << " loaded";
    } catch (const EFOpenError& error) {
      // The message holds the bare file name, although the loader was given the full path.
      EXPECT_STREQ(error.what(), "Erraro en legado VORTOJ.BIN");
    }
  }
}

TEST(Vortaro, MissingFileOrFolderInItsPlace) {
  TempDir dir;
  auto number = [](const std::string& path) { return IoErrorNumberOf([&] { INITVORT(path); }); };
  EXPECT_EQ(number(dir / "VORTOJ.BIN"), kDosieroNeTrovita);
  EXPECT_EQ(number(dir / "nowhere/VORTOJ.BIN"), kDosieroNeTrovita);
  // The folder takes the very name tested above as missing, so this must come after those checks.
  std::filesystem::create_directory(dir / "VORTOJ.BIN");
  EXPECT_EQ(number(dir / "VORTOJ.BIN"), kAliroRifuzita);
  EXPECT_THROW(LoadVortaroFenestra(dir / "VORTOJ.BIN"), EFOpenError);
}

TEST(FileExists, OnlyFilesThatOpenForReadingAndWriting) {
  TempDir dir;
  EXPECT_FALSE(FILEEXISTS(dir / "LITERFAL.REZ"));
  WriteFile(dir / "LITERFAL.REZ", "x");
  EXPECT_TRUE(FILEEXISTS(dir / "LITERFAL.REZ"));
  std::filesystem::create_directory(dir / "folder");
  // A folder exists but cannot be opened for writing, so it does not count as a file.
  EXPECT_FALSE(FILEEXISTS(dir / "folder"));
}

TEST(IoErrorNumber, ClassicNumbering) {
  EXPECT_EQ(IoErrorNumber(ENOENT, IoDirection::Read), 2);
  EXPECT_EQ(IoErrorNumber(ENOTDIR, IoDirection::Read), 3);
  EXPECT_EQ(IoErrorNumber(EMFILE, IoDirection::Read), 4);
  EXPECT_EQ(IoErrorNumber(EACCES, IoDirection::Write), 5);
  EXPECT_EQ(IoErrorNumber(EROFS, IoDirection::Write), 5);
  // The direction decides for errors without a number of their own: EIO is 100 when reading and
  // 101 when writing.
  EXPECT_EQ(IoErrorNumber(EIO, IoDirection::Read), 100);
  EXPECT_EQ(IoErrorNumber(ENOSPC, IoDirection::Write), 101);
  EXPECT_EQ(IoErrorNumber(EIO, IoDirection::Write), 101);
}

TEST(Vortaro, BytesShorterThanTheTableGiveNoList) {
  // One byte under 141616 gives no list, while five extra bytes do no harm.
  EXPECT_FALSE(Vortaro::FromBytes(std::string(kVortaroBajtoj - 1, '\0')).has_value());
  EXPECT_TRUE(Vortaro::FromBytes(std::string(kVortaroBajtoj + 5, '\0')).has_value());
}

}  // namespace
}  // namespace literfal
