// SPDX-License-Identifier: GPL-2.0-or-later
// The key decoder and the play keys (console/klavoj): bytes and "nothing came within the
// Escape delay" in, keys out, and each key's command.
#include "klavoj.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reguloj.h"

namespace literfal {
namespace {

// A byte string with '|' standing for "nothing more came within the delay".
std::string Decode(std::string_view input) {
  // One decoder takes the whole input and its keys are collected after each step, so they stand in
  // the order they became ready. A sequence still open at the end adds nothing: "\x1b" gives "",
  // while "\x1b|" gives the Escape.
  KeyDecoder decoder;
  std::string keys;
  for (char c : input) {
    if (c == '|') {
      decoder.EscapeDelayPassed();
    } else {
      // Where char is signed, 0xC4 is negative; the cast hands the decoder the byte value 196.
      decoder.Feed(static_cast<unsigned char>(c));
    }
    while (decoder.HasKey()) keys += static_cast<char>(decoder.TakeKey());
  }
  return keys;
}

struct KeyCase {
  const char* name;
  std::string input;
  std::string keys;
};

class KeyDecoding : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyDecoding, GivesTheKeys) { EXPECT_EQ(Decode(GetParam().input), GetParam().keys); }

// The names become test names, so they must be unique and without spaces. EscapeThenKeyAtOnce
// splits its literals because \x1b1 would be read as one hex escape. A second Escape makes the
// first one a key and may itself open a sequence: followed by [D it goes with the arrow.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyDecoding,
    ::testing::Values(KeyCase{"PlayKeys", "oOpPqQ 1234", "oOpPqQ 1234"},
                      KeyCase{"LoneEscapeAfterDelay", "\x1b|", "\x1b"},
                      KeyCase{"EscapeWaitsForDelay", "\x1b", ""},
                      KeyCase{"ArrowKeys", "\x1b[A\x1b[B\x1b[C\x1b[D|", ""},
                      KeyCase{"ApplicationArrows", "\x1bOA\x1bOD|", ""},
                      KeyCase{"FunctionKeys", "\x1b[15~\x1b[1;5C\x1bOP\x1b[[A|", ""},
                      KeyCase{"ArrowBetweenKeys", "o\x1b[Dp", "op"},
                      KeyCase{"TwoEscapes", "\x1b\x1b|", "\x1b\x1b"},
                      KeyCase{"EscapeThenArrow", "\x1b\x1b[D|", "\x1b"},
                      KeyCase{"EscapeThenKeyAtOnce",
                              "\x1b"
                              "1",
                              "\x1b"
                              "1"},
                      KeyCase{"UnfinishedSequenceDropped", "\x1b[1;|o", "o"},
                      KeyCase{"ApplicationPrefixDropped", "\x1bO|p", "p"},
                      KeyCase{"ControlByteBreaksSequence", "\x1b[1\x03o", "\x03o"},
                      KeyCase{"OtherBytesPassThrough", "\x7f\x04\xc4\x89", "\x7f\x04\xc4\x89"}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST(KeyDecoder, PendingOnlyWhileASequenceIsOpen) {
  KeyDecoder decoder;
  decoder.Feed(27);
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed('[');
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed('A');
  EXPECT_FALSE(decoder.Pending());
  EXPECT_FALSE(decoder.HasKey());
}

TEST(KeyDecoder, OverlongSequenceEndsTheWait) {
  KeyDecoder decoder;
  decoder.Feed(27);
  decoder.Feed('[');
  // The bound of 100 keeps a decoder that never gives up from hanging the test; Pending would then
  // still be true and the check below would fail.
  for (int i = 0; i < 100 && decoder.Pending(); ++i) decoder.Feed('1');
  EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoder, ClearForgetsKeysAndSequence) {
  KeyDecoder decoder;
  decoder.Feed('o');
  decoder.Feed(27);
  // A finished key and an open sequence are both waiting here, and Clear must drop both, or the
  // next bytes would be joined to the old Escape.
  decoder.Clear();
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_FALSE(decoder.Pending());
}

TEST(KeyMapping, PlayKeysInBothCases) {
  // 27 is what the decoder gives for a lone Escape. 0xC4 is the first byte of ĉ in UTF-8: the
  // decoder passes it through, and here it must come to nothing.
  const std::vector<std::pair<unsigned char, Komando>> table = {
      {'O', Komando::Maldekstren}, {'o', Komando::Maldekstren},  {'P', Komando::Dekstren},
      {'p', Komando::Dekstren},    {'Q', Komando::Intershanghu}, {'q', Komando::Intershanghu},
      {' ', Komando::Faligu},      {27, Komando::Rezignu},       {'1', Komando::Nenio},
      {'\r', Komando::Nenio},      {0xC4, Komando::Nenio}};
  for (const auto& [key, command] : table) {
    EXPECT_EQ(KomandoFor(key), command) << "key " << int(key);
  }
}

}  // namespace
}  // namespace literfal
