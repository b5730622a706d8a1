// SPDX-License-Identifier: GPL-2.0-or-later
// The word list "VORTOJ.BIN" (its records in rikordo.h), loaded once and then only asked
// whether a word is in it. The loaded list builds its prefix tree (indekso.h) at once and
// answers from it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "indekso.h"
#include "rikordo.h"

namespace literfal {

class Vortaro {
 public:
  // The list of the first 141,616 bytes of `bytes`; nothing when there are fewer.
  static std::optional<Vortaro> FromBytes(std::string_view bytes);

  // Builds a table from any words (tests and tools): sorted, and padded in front with
  // empty records up to 17702. Words after the first 17702 in word order are left out.
  static Vortaro FromWords(std::vector<std::string> words);

  // The word of record i, 1..17702 (the game's table VORTARO, entry i); the length byte is
  // taken as at most 7.
  std::string Vorto(int i) const;
  // True when some record holds exactly `key` (as a lookup over the sorted records
  // finds it); answered from the prefix tree.
  bool EKZISTAS(std::string_view key) const { return indekso_->Holds(key); }

  const std::uint8_t* Bytes() const { return table_->data(); }
  // The prefix tree of the words, for the word search.
  const Indekso& Indeksa() const { return *indekso_; }

 private:
  using Table = std::array<std::uint8_t, kVortaroBajtoj>;
  explicit Vortaro(std::shared_ptr<const Table> table);

  std::shared_ptr<const Table> table_;
  std::shared_ptr<const Indekso> indekso_;
};

}  // namespace literfal
