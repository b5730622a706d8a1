// SPDX-License-Identifier: GPL-2.0-or-later
// The console key decoder: bytes from the terminal in, keys out. The byte 0xFF stands for
// "nothing more came for longer than the Escape delay" (the program's loop then calls
// Pause); a terminal never sends 0xFF in UTF-8. The input ends with such a pause.
//   - nothing crashes, and no key is invented: every key is a byte of the input;
//   - without an Escape byte the keys are exactly the input's bytes;
//   - a lone Escape (the key 27) comes only from an Escape byte, at most one per byte,
//     and an Escape followed by a pause always becomes one;
//   - after a pause no sequence is left half read.
// The same input is also read as a recipe for a stream of whole pieces: plain keys, lone
// Escapes (followed by a pause), and complete CSI, SS3 and Linux-console function-key
// sequences, fed with pauses between pieces. No byte of a complete sequence ever comes out
// as a key: the keys are exactly the plain keys and the Escapes, in order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "klavoj.h"

using namespace literfal;

namespace {
constexpr std::uint8_t kPause = 0xFF;

// Reads the recipe byte by byte; past its end every byte is 0.
class Recipe {
 public:
  Recipe(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  // A byte in [low, high].
  std::uint8_t In(std::uint8_t low, std::uint8_t high) {
    return static_cast<std::uint8_t>(low + Next() % (high - low + 1));
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// One complete sequence: CSI with up to 8 parameter and intermediate bytes (ECMA-48: the
// parameters 0x30..0x3F, then the intermediates 0x20..0x2F, then a final byte 0x40..0x7E),
// SS3 with its final byte, or the Linux console's F1..F5 "ESC [ [ A".."ESC [ [ E".
std::vector<std::uint8_t> Sequence(Recipe& recipe) {
  std::vector<std::uint8_t> bytes = {kEscape};
  switch (recipe.Next() % 3) {
    case 0: {
      bytes.push_back('[');
      const int parameters = recipe.Next() % 6;
      const int intermediates = recipe.Next() % 3;
      for (int i = 0; i < parameters; ++i) bytes.push_back(recipe.In(0x30, 0x3F));
      for (int i = 0; i < intermediates; ++i) bytes.push_back(recipe.In(0x20, 0x2F));
      std::uint8_t final = recipe.In(0x40, 0x7E);
      if (final == '[' && bytes.size() == 2) final = 'A';  // "ESC [ [" begins an F key
      bytes.push_back(final);
      break;
    }
    case 1:
      bytes.push_back('O');
      bytes.push_back(recipe.In(0x40, 0x7E));
      break;
    default:
      bytes.push_back('[');
      bytes.push_back('[');
      bytes.push_back(recipe.In('A', 'E'));
      break;
  }
  return bytes;
}

void WholeSequencesNeverLeakKeys(const std::uint8_t* data, std::size_t size) {
  KeyDecoder decoder;
  std::vector<std::uint8_t> expected, keys;
  const auto drain = [&] {
    while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
  };
  Recipe recipe(data, size);
  while (recipe.More()) {
    const std::uint8_t pick = recipe.Next();
    switch (pick % 4) {
      case 0:
      case 1: {  // a plain key: any byte but Escape (and our pause marker)
        std::uint8_t key = recipe.Next();
        if (key == kEscape || key == kPause) key = 'p';
        decoder.Feed(key);
        expected.push_back(key);
        break;
      }
      case 2:  // a lone Escape: nothing follows it within the delay
        decoder.Feed(kEscape);
        decoder.EscapeDelayPassed();
        expected.push_back(kEscape);
        break;
      default:
        for (std::uint8_t byte : Sequence(recipe)) decoder.Feed(byte);
        break;
    }
    if (pick & 0x10) decoder.EscapeDelayPassed();  // a pause between two pieces changes nothing
    if (pick & 0x20) drain();
    FUZZ_CHECK(!decoder.Pending());
  }
  drain();
  FUZZ_CHECK(keys == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KeyDecoder decoder;
  std::vector<std::uint8_t> keys, sent;
  std::array<bool, 256> seen{};
  std::size_t escapes = 0, escapesThenPause = 0;
  const auto drain = [&] {
    while (decoder.HasKey()) {
      const std::uint8_t key = decoder.TakeKey();
      FUZZ_CHECK((KomandoFor(key) == Komando::Rezignu) == (key == kEscape));
      keys.push_back(key);
    }
  };
  for (std::size_t i = 0; i <= size; ++i) {
    const bool pause = i == size || data[i] == kPause;
    if (pause) {
      if (i > 0 && data[i - 1] == kEscape) ++escapesThenPause;
      decoder.EscapeDelayPassed();
      FUZZ_CHECK(!decoder.Pending());
    } else {
      const std::uint8_t byte = data[i];
      if (byte == kEscape) ++escapes;
      seen[byte] = true;
      sent.push_back(byte);
      decoder.Feed(byte);
    }
    // The program takes keys between bytes at some moments and lets them pile up at
    // others; the input's own bytes decide which.
    if (i < size && (data[i] & 1)) drain();
  }
  drain();

  std::size_t escapeKeys = 0;
  for (std::uint8_t key : keys) {
    FUZZ_CHECK(seen[key]);
    if (key == kEscape) ++escapeKeys;
  }
  FUZZ_CHECK(escapeKeys <= escapes);
  FUZZ_CHECK(escapeKeys >= escapesThenPause);
  if (escapes == 0) FUZZ_CHECK(keys == sent);

  // Clear forgets everything, also half a sequence.
  decoder.Feed(kEscape);
  decoder.Feed('[');
  decoder.Clear();
  FUZZ_CHECK(!decoder.HasKey() && !decoder.Pending());

  WholeSequencesNeverLeakKeys(data, size);
  return 0;
}
