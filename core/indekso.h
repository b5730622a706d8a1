// SPDX-License-Identifier: GPL-2.0-or-later
// The word list as a prefix tree, built once when the list is loaded: a lookup reads a
// word letter by letter, and the word search stops reading a run of letters as soon as
// no word of the list begins with the letters read so far.
//
// Layout: the nodes in breadth-first order, each a first-child number and a bit mask of
// the letters that continue it (one 32-bit word for up to 31 letters). The children of a
// node stand side by side, so the child for a letter is the first child plus the number
// of lower letters in the mask.
// Letters are numbered 1..K in byte order over the bytes the list uses (number 0: a byte
// no word holds). A table of every pair of letters leads straight to the nodes of the
// second level, where every board candidate of three or more letters begins.
// For the shipped list (28 letters, 31,040 nodes) that is 8 bytes a node, 252 KB in all.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace literfal {

class Indekso {
 public:
  using Nodo = std::uint32_t;        // node number; 0 is the empty prefix
  using Litero = std::uint16_t;      // letter number; 0 is no letter of the list
  static constexpr Nodo kNeniu = 0;  // "no such prefix" where a node is answered

  // From the table of 17702 records of 8 bytes. Every record whose word a binary search
  // over the table finds goes in: all of them when the table is sorted, as it should be.
  explicit Indekso(const std::uint8_t* table);

  Litero LetterOf(std::uint8_t code) const { return letters_[code]; }
  // The node of a two-letter prefix, or kNeniu (always when either letter is 0).
  Nodo Start(Litero first, Litero second) const {
    return pairs_[static_cast<std::size_t>(first) * (letterCount_ + 1) + second];
  }
  // The node of `node`'s prefix continued by `letter`, or kNeniu (always for letter 0).
  Nodo Next(Nodo node, Litero letter) const {
    const std::uint32_t* record = &nodes_[static_cast<std::size_t>(node) * stride_];
    const unsigned word = 1 + letter / 32u;
    const std::uint32_t bit = 1u << (letter % 32u);
    if ((record[word] & bit) == 0) return kNeniu;
    Nodo child = (record[0] & kFirstChild) + CountBits(record[word] & (bit - 1));
    for (unsigned lower = 1; lower < word; ++lower) child += CountBits(record[lower]);
    return child;
  }
  // True when the prefix of `node` is itself a word of the list.
  bool IsWord(Nodo node) const {
    return (nodes_[static_cast<std::size_t>(node) * stride_] & kWordEnd) != 0;
  }

  // True when `key` is a word of the list (a key of eight or more letters never is).
  bool Holds(std::string_view key) const;

  std::size_t NodeCount() const { return nodes_.size() / stride_; }
  std::size_t LetterCount() const { return letterCount_; }
  // Bytes held by the tables, the size of the object itself not counted.
  std::size_t MemoryBytes() const;

 private:
  // Set bits, in a few instructions on any x86-64 (the builtin calls a library routine
  // unless the processor is known to count them itself); WebAssembly counts them in one.
  static constexpr std::uint32_t CountBits(std::uint32_t x) {
#if defined(__wasm__)
    return static_cast<std::uint32_t>(std::popcount(x));
#else
    x = x - ((x >> 1) & 0x5555'5555u);
    x = (x & 0x3333'3333u) + ((x >> 2) & 0x3333'3333u);
    x = (x + (x >> 4)) & 0x0F0F'0F0Fu;
    return (x * 0x0101'0101u) >> 24;
#endif
  }

  static constexpr std::uint32_t kWordEnd = 0x8000'0000u;
  static constexpr std::uint32_t kFirstChild = ~kWordEnd;

  struct Words;  // the words to hold, in word order
  static Words FindableWords(const std::uint8_t* table);
  void Build(const Words& words);

  // stride_ words a node: its first child (with kWordEnd when the prefix is a word), then
  // the mask words; bit n of the masks: letter n follows.
  std::vector<std::uint32_t> nodes_;
  std::vector<Nodo> pairs_;  // (letterCount_ + 1)^2 nodes of two-letter prefixes
  std::array<Litero, 256> letters_{};
  std::size_t letterCount_ = 0;
  std::size_t stride_ = 2;
};

}  // namespace literfal
