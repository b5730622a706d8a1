// SPDX-License-Identifier: GPL-2.0-or-later
#include "indekso.h"

#include <algorithm>
#include <numeric>

#include "rikordo.h"

namespace literfal {

namespace {

// The records that a binary search over records low..high (the lookup the sorted table
// is made for) can stop at, in record order. A search reaches a record with the keys
// strictly between the bounds that the comparisons above it set (`after` and `before`,
// when there are such), so the record is found by a search for its own word exactly when
// that word lies between them. On a sorted table that is every record save repeats of a
// word kept already; on an unsorted one the index must miss what the search misses. The
// words kept come out in strictly increasing word order: each part's bounds lie within
// those of the part above it.
void Reachable(const std::uint8_t* table, int low, int high, const std::string_view* after,
               const std::string_view* before, std::vector<std::uint16_t>& records) {
  if (low > high) return;
  const int mid = (low + high) / 2;
  const std::string_view word = RecordWord(table, mid);
  const bool aboveAfter = after == nullptr || CompareWords(*after, word) < 0;
  const bool belowBefore = before == nullptr || CompareWords(word, *before) < 0;
  // Smaller keys go on to the left, greater ones to the right: the tighter bound holds.
  Reachable(table, low, mid - 1, after, belowBefore ? &word : before, records);
  if (aboveAfter && belowBefore) records.push_back(static_cast<std::uint16_t>(mid));
  Reachable(table, mid + 1, high, aboveAfter ? &word : after, before, records);
}

std::size_t CommonPrefix(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t n = 0;
  while (n < common && a[n] == b[n]) ++n;
  return n;
}

}  // namespace

// Words in word order, each with the length of the prefix it shares with the one before.
struct Indekso::Words {
  const std::uint8_t* table;
  std::vector<std::uint16_t> records;  // record numbers (from 0) in word order
  std::vector<std::uint8_t> shared;

  std::size_t size() const { return records.size(); }
  std::string_view operator[](std::size_t i) const { return RecordWord(table, records[i]); }

  // False when a word comes before the one in front of it.
  bool Measure() {
    shared.assign(size(), 0);
    for (std::size_t i = 1; i < size(); ++i) {
      const std::string_view a = (*this)[i - 1], b = (*this)[i];
      const std::size_t n = CommonPrefix(a, b);
      if (n < a.size() &&
          (n == b.size() || static_cast<std::uint8_t>(a[n]) > static_cast<std::uint8_t>(b[n]))) {
        return false;
      }
      shared[i] = static_cast<std::uint8_t>(n);
    }
    return true;
  }
};

// The words a lookup in the table finds, in word order.
Indekso::Words Indekso::FindableWords(const std::uint8_t* table) {
  Words words{table, std::vector<std::uint16_t>(VORTNOMBRO), {}};
  std::iota(words.records.begin(), words.records.end(), 0);
  if (words.Measure()) return words;  // sorted, as the shipped list is
  words.records.clear();
  Reachable(table, 0, VORTNOMBRO - 1, nullptr, nullptr, words.records);
  words.Measure();
  return words;
}

Indekso::Indekso(const std::uint8_t* table) { Build(FindableWords(table)); }

// Words in word order give the prefixes of each length in word order too, so a node's
// children are numbered one after another, lowest letter first.
void Indekso::Build(const Words& words) {
  constexpr std::size_t kDepths = kRikordo;  // prefixes of 0 to 7 letters
  std::array<bool, 256> used{};
  std::array<std::size_t, kDepths> perDepth{};
  perDepth[0] = 1;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    for (std::size_t d = words.shared[i] + 1; d <= word.size(); ++d) {
      used[static_cast<std::uint8_t>(word[d - 1])] = true;
      ++perDepth[d];
    }
  }
  for (std::size_t code = 0; code < used.size(); ++code) {
    if (used[code]) letters_[code] = static_cast<Litero>(++letterCount_);
  }
  stride_ = 1 + (letterCount_ / 32 + 1);

  std::array<Nodo, kDepths> nextAtDepth{};
  for (std::size_t d = 1; d < kDepths; ++d) {
    nextAtDepth[d] = nextAtDepth[d - 1] + static_cast<Nodo>(perDepth[d - 1]);
  }
  const std::size_t nodes = nextAtDepth[kDepths - 1] + perDepth[kDepths - 1];
  nodes_.assign(nodes * stride_, 0);
  pairs_.assign((letterCount_ + 1) * (letterCount_ + 1), kNeniu);

  std::array<Nodo, kDepths> path{};  // the nodes of the current word's prefixes
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    for (std::size_t d = words.shared[i] + 1; d <= word.size(); ++d) {
      const Nodo node = nextAtDepth[d]++;
      const Nodo parent = path[d - 1];
      const Litero letter = LetterOf(static_cast<std::uint8_t>(word[d - 1]));
      std::uint32_t* record = &nodes_[parent * stride_];
      record[1 + letter / 32u] |= 1u << (letter % 32u);
      if ((record[0] & kFirstChild) == 0) record[0] |= node;
      if (d == 2) {
        pairs_[LetterOf(static_cast<std::uint8_t>(word[0])) * (letterCount_ + 1) + letter] = node;
      }
      path[d] = node;
    }
    nodes_[path[word.size()] * stride_] |= kWordEnd;
  }
}

// Node 0 is both the empty prefix and kNeniu, so a key of fewer than two letters starts
// from the root and each step checks for kNeniu before the next.
bool Indekso::Holds(std::string_view key) const {
  Nodo node = 0;
  std::size_t read = 0;
  if (key.size() >= 2) {  // the pair table saves the two busiest nodes
    node = Start(LetterOf(static_cast<std::uint8_t>(key[0])),
                 LetterOf(static_cast<std::uint8_t>(key[1])));
    if (node == kNeniu) return false;
    read = 2;
  }
  for (; read < key.size(); ++read) {
    node = Next(node, LetterOf(static_cast<std::uint8_t>(key[read])));
    if (node == kNeniu) return false;
  }
  return IsWord(node);
}

std::size_t Indekso::MemoryBytes() const {
  return nodes_.size() * sizeof(nodes_[0]) + pairs_.size() * sizeof(pairs_[0]) + sizeof(letters_);
}

}  // namespace literfal
