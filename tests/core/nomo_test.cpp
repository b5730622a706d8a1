// SPDX-License-Identifier: GPL-2.0-or-later
#include "nomo.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace literfal {
namespace {

// The limit counts bytes, not characters: after 49 x's the two-byte Ĉ would end at byte 51, so it
// is dropped whole and 49 bytes remain. Bytes that form no valid character are cut exactly at the
// limit.
TEST(CutName, NeverSplitsAUtf8Character) {
  const std::string chiu = "\xC4\x88iu";  // Ĉiu
  struct Case {
    std::string name;
    std::size_t limit;
    std::string expected;
  } cases[] = {
      {"Ana", 50, "Ana"},
      {std::string(60, 'x'), 50, std::string(50, 'x')},
      {std::string(49, 'x') + chiu, 50, std::string(49, 'x')},  // Ĉ would be split
      {std::string(48, 'x') + chiu, 50, std::string(48, 'x') + "\xC4\x88"},
      {std::string(49, 'x') + "\xE2\x82\xAC", 50, std::string(49, 'x')},           // €
      {std::string(49, 'x') + "\xC4\xFF\xFF", 50, std::string(49, 'x') + "\xC4"},  // not UTF-8
      {"", 50, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CutName(c.name, c.limit), c.expected) << c.name;
}

TEST(DecodeName, Utf8WhereValidLatin1Elsewhere) {
  EXPECT_EQ(DecodeName("\xC4\x88iu \xC5\x9Coz"), U"\u0108iu \u015Coz");
  EXPECT_EQ(DecodeName("Ren\xE9"), U"Ren\u00E9");                // a lone Latin-1 byte
  // Read as UTF-8 this pair would give U+0000; once refused, each byte becomes a character of its
  // own.
  EXPECT_EQ(DecodeName("\xC0\x80"), U"\u00C0\u0080");            // an overlong form is not UTF-8
  EXPECT_EQ(DecodeName("\xED\xA0\x80"), U"\u00ED\u00A0\u0080");  // nor is a surrogate
}

// What each terminal shows of a name: "?" for every byte its character set cannot show as a
// character of its own; in UTF-8 also for each control, line break and bidirectional control
// there, one "?" a character.
TEST(SafeTerminalName, WhatATerminalCannotShowIsAQuestionMark) {
  struct Case {
    std::string name, utf8, ascii, eightBit;
  } cases[] = {
      {"\xC4\x88iu", "\xC4\x88iu", "??iu", "\xC4?iu"},    // Ĉiu: 0x88 is an 8-bit control
      {"\xC4\x9Do", "\xC4\x9Do", "??o", "\xC4?o"},        // ĝo: 0x9D is OSC there
      {"a\x1b[2Jb", "a?[2Jb", "a?[2Jb", "a?[2Jb"},        // ESC
      {"\x7f\x07\n", "???", "???", "???"},                // DEL, BEL, LF
      {"\xC2\x9Bm", "?m", "??m", "\xC2?m"},               // U+009B, the 8-bit CSI
      {"x\xFFy\xC4", "x?y?", "x?y?", "x\xFFy\xC4"},       // not UTF-8
      {"Ren\xE9", "Ren?", "Ren?", "Ren\xE9"},             // Latin-1
      {"a\xE2\x80\xAEz", "a?z", "a???z", "a\xE2?\xAEz"},  // U+202E, right-to-left override
      {"\xE2\x80\xA8|\xE2\x80\xA9|\xE2\x80\xAF", "?|?|\xE2\x80\xAF", "???|???|???",
       "\xE2?\xA8|\xE2?\xA9|\xE2?\xAF"},  // the line and paragraph separators; U+202F is a space
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SafeTerminalName(c.name, TerminalCharset::Utf8), c.utf8) << c.name;
    EXPECT_EQ(SafeTerminalName(c.name, TerminalCharset::Ascii), c.ascii) << c.name;
    EXPECT_EQ(SafeTerminalName(c.name, TerminalCharset::EightBit), c.eightBit) << c.name;
  }
}

// The bidirectional controls turn a name (or the line around it) the other way in a terminal
// or a window that follows them: each shows as "?" in both.
TEST(IsHiddenInName, EveryBidirectionalControl) {
  for (const char32_t code : {U'\u061C', U'\u200E', U'\u200F', U'\u202A', U'\u202B', U'\u202C',
                              U'\u202D', U'\u202E', U'\u2066', U'\u2067', U'\u2068', U'\u2069'}) {
    EXPECT_TRUE(IsHiddenInName(code)) << static_cast<std::uint32_t>(code);
  }
  for (const char32_t code : {U'A', U'\u00A0', U'\u0108', U'\u200D', U'\u202F', U'\u206A'}) {
    EXPECT_FALSE(IsHiddenInName(code)) << static_cast<std::uint32_t>(code);
  }
}

}  // namespace
}  // namespace literfal
