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

// A stored name made safe for a terminal: bytes below 32, 127, bytes outside valid UTF-8
// and the characters U+0080..U+009F each become "?".
std::string SafeTerminalName(std::string_view bytes);

}  // namespace literfal
