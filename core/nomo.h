// SPDX-License-Identifier: GPL-2.0-or-later
// Player names: stored as the bytes typed (UTF-8 on Linux), at most 50 of them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace literfal {

// The first `limit` bytes of a name, shortened so that no UTF-8 character is split.
// A name that is not valid UTF-8 is cut at `limit` bytes.
std::string CutName(std::string_view name, std::size_t limit);

// Code points of a stored name: UTF-8 where the bytes are valid UTF-8, each other byte
// taken as Latin-1.
std::u32string DecodeName(std::string_view bytes);

// True for a character that a shown name never holds as it is, only as "?": the controls
// (below 32, 127 and U+0080..U+009F), the two Unicode line breaks (U+2028, U+2029), which
// would break a result line, and the bidirectional controls (U+061C, U+200E, U+200F,
// U+202A..U+202E, U+2066..U+2069), which would turn the name, or the line, around.
bool IsHiddenInName(char32_t code);

// The character set of a terminal, as its locale names it: what it can show of a name.
enum class TerminalCharset {
  Utf8,      // UTF-8
  Ascii,     // ASCII (the "C" locale): no byte from 128 up
  EightBit,  // a character set of one byte a character (ISO 8859-1 ...): 160 up to 255 too
};

// A stored name made safe for a terminal of `charset`: each character or byte that the
// terminal would not show as a character of its own becomes "?". Always the bytes below 32
// and 127; in UTF-8 each IsHiddenInName character and each byte outside valid UTF-8, the
// name's own letters staying as they are; elsewhere each byte from 128 to 159 (the 8-bit
// controls), and in ASCII every byte from 128 up.
std::string SafeTerminalName(std::string_view bytes, TerminalCharset charset);

}  // namespace literfal
