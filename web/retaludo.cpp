// SPDX-License-Identifier: GPL-2.0-or-later
#include "retaludo.h"

#include "nomo.h"

namespace literfal {

namespace {

// Each continuation byte carries six bits, the lead byte the rest: U+0109 gives 0xC4 (0x109 >> 6
// is 4), then 0x89.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

bool RetaLudo::LoadWords(std::string_view bytes) {
  std::optional<Vortaro> loaded = Vortaro::FromBytes(bytes);
  if (!loaded) return false;
  // The game was built on the old words, so it goes before they are replaced; a failed load has
  // already returned, leaving both as they were.
  ludo_.reset();
  vortaro_ = std::move(loaded);
  ludo_.emplace(*vortaro_, fonto_, *this);
  return true;
}

void RetaLudo::NovaLudo(std::uint32_t seed) {
  // Needs a successful LoadWords first. SetSeed only stores the number; the generator takes it at
  // the next Seed().
  fonto_.SetSeed(seed);
  // Cleared before the start, so nothing left from the last game is reported for this one.
  over_ = false;
  found_ = 0;
  ludo_->NovaLudo();
}

std::string RetaLudo::ShownLine(int place) const {
  std::string line;
  for (char32_t code : DecodeName(plej.ResultLine(place)))
    AppendUtf8(line, IsHiddenInName(code) ? U'?' : code);
  return line;
}

}  // namespace literfal
