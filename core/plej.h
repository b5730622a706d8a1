// SPDX-License-Identifier: GPL-2.0-or-later
// The five best results, held as the 280-byte block that is also the file
// "LITERFAL.REZ": five entries of 56 bytes (length, 50 name bytes, one spare byte,
// signed 32-bit little-endian score). Only bytes in memory here: the file is handled by
// plejdosiero.h, so that a front end without files (the web page) uses the table alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace literfal {

inline constexpr std::size_t kEniro = 56;
inline constexpr int kLokoj = 5;
inline constexpr std::size_t kPlejBajtoj = kEniro * kLokoj;  // 280
inline constexpr std::size_t kNomLongo = 50;

class Plej {
 public:
  Plej() { bytes.fill(0); }
  static Plej Defaults();
  // The table of the first 280 bytes of `bytes`; nothing when there are fewer.
  static std::optional<Plej> FromBytes(std::string_view bytes);

  // Places count from 1.
  std::string Name(int place) const;  // a stored length above 50 reads as 50
  std::int32_t Score(int place) const;
  void SetEntry(int place, std::string_view name, std::int32_t score);

  // A finished game is offered when its score is not below place 5.
  bool Qualifies(std::int32_t score) const { return score >= Score(kLokoj); }
  // Enters a result below every entry with an equal or greater score.
  void ENMETUREZ(std::string_view name, std::int32_t score);

  // "  5000 Profesoro Arbaro": the raw name bytes.
  std::string ResultLine(int place) const;

  std::array<std::uint8_t, kPlejBajtoj> bytes;

 private:
  std::uint8_t* Entry(int place) { return bytes.data() + (place - 1) * kEniro; }
  const std::uint8_t* Entry(int place) const { return bytes.data() + (place - 1) * kEniro; }
};

// The score right-aligned in 6 characters (wider when needed), a space, the name.
std::string ResultLine(std::int32_t score, std::string_view name);

}  // namespace literfal
