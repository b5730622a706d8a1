// SPDX-License-Identifier: GPL-2.0-or-later
// Letter codes: a space is an empty cell, capitals keep their ASCII codes and the six
// accented letters of Esperanto are 91..96 (Ŝ Ĝ Ĉ Ĥ Ŭ Ĵ).
#pragma once

#include <cstdint>
#include <string_view>

namespace literfal {

inline constexpr char kMalplena = ' ';

// The bag of new letters: each of its 100 positions is equally likely.
inline constexpr std::string_view ELEKTO =
    "EEEEEEEEEEEAAAAAAAAAAIIIIIIIIIOOOOOOONNNNNNNSSSSSSTTTTTTRRRRRRLLLLLKKKKUUUMMMDDDPPPJJJVVGFC]"
    "BH\\_Z[`^";
static_assert(ELEKTO.size() == 100);

inline constexpr bool IsAccented(unsigned char code) { return code >= 91 && code <= 96; }

// The character shown in place of a code: the base letter of an accented letter,
// otherwise the code itself.
inline constexpr char BaseLetter(unsigned char code) {
  constexpr std::string_view kBases = "SGCHUJ";
  return IsAccented(code) ? kBases[code - 91] : static_cast<char>(code);
}

// The capital a board cell's picture shows: the base letter of an accented letter, and A for
// Q, W, X and Y, which the bag never gives.
inline constexpr char PictureLetter(unsigned char code) {
  if (code == 'Q' || code == 'W' || code == 'X' || code == 'Y') return 'A';
  return BaseLetter(code);
}

// The mark shown above a code: '~' for Ŭ, '^' for the other accented letters, else a space.
inline constexpr char Mark(unsigned char code) {
  if (!IsAccented(code)) return ' ';
  return code == 95 ? '~' : '^';
}

// The two-letter names of the accented letters ("SX" for 91 ... "JX" for 96).
inline constexpr std::string_view AccentedName(unsigned char code) {
  constexpr std::string_view kNames[] = {"SX", "GX", "CX", "HX", "UX", "JX"};
  return IsAccented(code) ? kNames[code - 91] : std::string_view{};
}

}  // namespace literfal
