// SPDX-License-Identifier: GPL-2.0-or-later
// The records of the word list "VORTOJ.BIN": 17702 records of 8 bytes (a length byte and
// seven letter codes), sorted in the word order below. Both the loaded list (vortunit.h)
// and its prefix tree (indekso.h) read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace literfal {

inline constexpr int VORTNOMBRO = 17702;  // records, a constant: the file's size is not looked at
inline constexpr std::size_t kRikordo = 8;
inline constexpr std::size_t kVortaroBajtoj = VORTNOMBRO * kRikordo;  // 141,616

// The word order: letter by letter as unsigned bytes; a word before its continuations.
// Returns <0, 0 or >0.
int CompareWords(std::string_view a, std::string_view b);

// The word of record i (counted from 0) of a table of records; the length byte is taken
// as at most 7.
inline std::string_view RecordWord(const std::uint8_t* table, int i) {
  const std::uint8_t* record = table + static_cast<std::size_t>(i) * kRikordo;
  const std::size_t length = record[0] < kRikordo - 1 ? record[0] : kRikordo - 1;
  return {reinterpret_cast<const char*>(record + 1), length};
}

}  // namespace literfal
