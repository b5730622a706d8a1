// SPDX-License-Identifier: GPL-2.0-or-later
#include "plej.h"

#include <algorithm>
#include <cstring>

#include "nomo.h"

namespace literfal {

Plej Plej::Defaults() {
  // The scores descend from place 1, the order that ENMETUREZ and Qualifies rely on.
  Plej plej;
  plej.SetEntry(1, "Profesoro Arbaro", 5000);
  plej.SetEntry(2, "Kapitano Stelaro", 4000);
  plej.SetEntry(3, "Ana Florbeda", 3000);
  plej.SetEntry(4, "Lino Parvo", 2000);
  plej.SetEntry(5, "Maro Kvietan", 1000);
  return plej;
}

std::optional<Plej> Plej::FromBytes(std::string_view bytes) {
  // Bytes beyond the block are ignored, and the contents are taken over unchecked; Name() limits a
  // bad length when it reads one.
  if (bytes.size() < kPlejBajtoj) return std::nullopt;
  Plej plej;
  std::memcpy(plej.bytes.data(), bytes.data(), kPlejBajtoj);
  return plej;
}

std::string Plej::Name(int place) const {
  const std::uint8_t* entry = Entry(place);
  // Without the limit a length byte of up to 255 would run on into the score and the following
  // entries.
  const std::size_t length = std::min<std::size_t>(entry[0], kNomLongo);
  return std::string(reinterpret_cast<const char*>(entry + 1), length);
}

std::int32_t Plej::Score(int place) const {
  // The score starts at 52: one length byte, 50 name bytes and the spare byte. It is assembled
  // byte by byte, so the host's byte order does not matter: 88 13 00 00 reads as 0x1388, or 5000.
  const std::uint8_t* at = Entry(place) + 52;
  const std::uint32_t value =
      static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
      static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
  return static_cast<std::int32_t>(value);
}

// Writes the length and the name's bytes; the bytes after the name keep what they held.
void Plej::SetEntry(int place, std::string_view name, std::int32_t score) {
  std::uint8_t* entry = Entry(place);
  const std::string cut = CutName(name, kNomLongo);
  entry[0] = static_cast<std::uint8_t>(cut.size());
  std::copy(cut.begin(), cut.end(), entry + 1);  // no terminating zero: the length says it
  const auto value = static_cast<std::uint32_t>(score);
  for (int i = 0; i < 4; ++i) entry[52 + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void Plej::ENMETUREZ(std::string_view name, std::int32_t score) {
  // Going up from the last place, each lower score moves down one place and the new result takes
  // its spot, to be overwritten if the next one up is lower too. Entering 2500 into the default
  // table drops 1000, moves 2000 to place 5 and leaves 2500 at place 4, since 3000 is not lower. A
  // score equal to place 5 changes nothing.
  for (int p = kLokoj; p >= 1; --p) {
    if (Score(p) < score) {
      if (p < kLokoj) std::memcpy(Entry(p + 1), Entry(p), kEniro);
      SetEntry(p, name, score);
    }
  }
}

std::string Plej::ResultLine(int place) const {
  // The qualification is needed because the member of the same name hides the free function here.
  return literfal::ResultLine(Score(place), Name(place));
}

std::string ResultLine(std::int32_t score, std::string_view name) {
  std::string number = std::to_string(score);
  // The test also keeps the unsigned subtraction from wrapping when the number has more than six
  // characters.
  if (number.size() < 6) number.insert(0, 6 - number.size(), ' ');
  return number + " " + std::string(name);
}

}  // namespace literfal
