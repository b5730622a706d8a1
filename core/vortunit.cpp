// SPDX-License-Identifier: GPL-2.0-or-later
#include "vortunit.h"

#include <algorithm>
#include <cstring>

namespace literfal {

// Both factories fill a full-size table and hand it to this constructor, which builds the index
// from it at once; copies of a Vortaro share both. table_ must stay declared before indekso_,
// whose initializer reads it.
Vortaro::Vortaro(std::shared_ptr<const Table> table)
    : table_(std::move(table)), indekso_(std::make_shared<const Indekso>(table_->data())) {}

std::optional<Vortaro> Vortaro::FromBytes(std::string_view bytes) {
  if (bytes.size() < kVortaroBajtoj) return std::nullopt;
  auto table = std::make_shared<Table>();
  std::memcpy(table->data(), bytes.data(), kVortaroBajtoj);
  return Vortaro(std::move(table));
}

Vortaro Vortaro::FromWords(std::vector<std::string> words) {
  std::sort(words.begin(), words.end(),
            [](const std::string& a, const std::string& b) { return CompareWords(a, b) < 0; });
  words.resize(std::min<std::size_t>(words.size(), VORTNOMBRO));
  auto bytes = std::make_shared<Table>();  // leading empty records sort first
  bytes->fill(0);
  // Right-aligns the words: two words start at 17700 * 8 = 141600 and end exactly at 141616.
  std::size_t at = (VORTNOMBRO - words.size()) * kRikordo;
  for (const std::string& word : words) {
    // Cutting to 7 bytes after the sort keeps the records in order, though it can make neighbours
    // equal.
    const std::size_t length = std::min<std::size_t>(word.size(), kRikordo - 1);
    (*bytes)[at] = static_cast<std::uint8_t>(length);
    std::memcpy(bytes->data() + at + 1, word.data(), length);
    at += kRikordo;
  }
  return Vortaro(std::move(bytes));
}

std::string Vortaro::Vorto(int i) const { return std::string(RecordWord(table_->data(), i - 1)); }

}  // namespace literfal
