#include "indekso.h"

#include <algorithm>

#include "vortunit.h"

namespace literfal {

namespace {

// The classic lookup over the records: on an unsorted table it misses some words, and
// the index must miss the same ones.
bool FoundByBinarySearch(const std::vector<std::string_view>& records, std::string_view key) {
  int low = 0;
  int high = static_cast<int>(records.size()) - 1;
  while (low <= high) {
    const int mid = (low + high) / 2;
    const int order = CompareWords(records[static_cast<std::size_t>(mid)], key);
    if (order == 0) return true;
    if (order < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return false;
}

// The words a lookup in the table finds, in word order.
std::vector<std::string_view> FindableWords(const std::uint8_t* table) {
  std::vector<std::string_view> records;
  records.reserve(VORTNOMBRO);
  for (int i = 0; i < VORTNOMBRO; ++i) records.push_back(RecordWord(table, i));
  auto before = [](std::string_view a, std::string_view b) { return CompareWords(a, b) < 0; };
  if (std::is_sorted(records.begin(), records.end(), before)) return records;
  std::vector<std::string_view> words;
  for (std::string_view word : records) {
    if (FoundByBinarySearch(records, word)) words.push_back(word);
  }
  std::sort(words.begin(), words.end(), before);
  return words;
}

std::size_t CommonPrefix(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t n = 0;
  while (n < common && a[n] == b[n]) ++n;
  return n;
}

}  // namespace

Indekso::Indekso(const std::uint8_t* table) { Build(FindableWords(table)); }

// Words in word order give the prefixes of each length in word order too, so a node's
// children are numbered one after another, lowest letter first.
void Indekso::Build(const std::vector<std::string_view>& words) {
  constexpr std::size_t kDepths = kRikordo;  // prefixes of 0 to 7 letters
  std::array<bool, 256> used{};
  std::array<std::size_t, kDepths> perDepth{};
  perDepth[0] = 1;
  std::string_view previous;
  for (std::string_view word : words) {
    for (char code : word) used[static_cast<std::uint8_t>(code)] = true;
    for (std::size_t d = CommonPrefix(previous, word) + 1; d <= word.size(); ++d) ++perDepth[d];
    previous = word;
  }
  for (std::size_t code = 0; code < used.size(); ++code) {
    if (used[code]) letters_[code] = static_cast<Litero>(++letterCount_);
  }
  maskWords_ = letterCount_ / 32 + 1;

  std::array<Nodo, kDepths> nextAtDepth{};
  for (std::size_t d = 1; d < kDepths; ++d) {
    nextAtDepth[d] = nextAtDepth[d - 1] + static_cast<Nodo>(perDepth[d - 1]);
  }
  const std::size_t nodes = nextAtDepth[kDepths - 1] + perDepth[kDepths - 1];
  first_.assign(nodes, 0);
  masks_.assign(nodes * maskWords_, 0);
  pairs_.assign((letterCount_ + 1) * (letterCount_ + 1), kNeniu);

  std::array<Nodo, kDepths> path{};  // the nodes of the current word's prefixes
  previous = {};
  for (std::string_view word : words) {
    for (std::size_t d = CommonPrefix(previous, word) + 1; d <= word.size(); ++d) {
      const Nodo node = nextAtDepth[d]++;
      const Nodo parent = path[d - 1];
      const Litero letter = LetterOf(static_cast<std::uint8_t>(word[d - 1]));
      masks_[parent * maskWords_ + letter / 32u] |= 1u << (letter % 32u);
      if ((first_[parent] & kFirstChild) == 0) first_[parent] |= node;
      if (d == 2) pairs_[LetterOf(static_cast<std::uint8_t>(word[0])) * (letterCount_ + 1) + letter] = node;
      path[d] = node;
    }
    first_[path[word.size()]] |= kWordEnd;
    previous = word;
  }
}

bool Indekso::Holds(std::string_view key) const {
  Nodo node = 0;
  for (char code : key) {
    const Litero letter = LetterOf(static_cast<std::uint8_t>(code));
    if (letter == 0) return false;
    node = Next(node, letter);
    if (node == kNeniu) return false;
  }
  return IsWord(node);
}

std::size_t Indekso::MemoryBytes() const {
  return first_.size() * sizeof(first_[0]) + masks_.size() * sizeof(masks_[0]) +
         pairs_.size() * sizeof(pairs_[0]) + sizeof(letters_);
}

}  // namespace literfal
