// The console key decoder: bytes from the terminal in, keys out. The byte 0xFF stands for
// "nothing more came for longer than the Escape delay" (the program's loop then calls
// Pause); a terminal never sends 0xFF in UTF-8. The input ends with such a pause.
//   - nothing crashes, and no key is invented: every key is a byte of the input;
//   - without an Escape byte the keys are exactly the input's bytes;
//   - a lone Escape (the key 27) comes only from an Escape byte, at most one per byte,
//     and an Escape followed by a pause always becomes one;
//   - after a pause no sequence is left half read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "klavoj.h"

using namespace literfal;

namespace {
constexpr std::uint8_t kPauzo = 0xFF;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KlavDekodilo dekodilo;
  std::vector<std::uint8_t> keys, sent;
  std::array<bool, 256> seen{};
  std::size_t escapes = 0, escapesThenPause = 0;
  const auto drain = [&] {
    while (dekodilo.HasKey()) {
      FUZZ_CHECK(dekodilo.KeyCount() > 0 && dekodilo.PeekKey() == dekodilo.PeekKey());
      const std::uint8_t key = dekodilo.TakeKey();
      FUZZ_CHECK((KomandoDe(key) == Komando::Rezignu) == (key == kEskapo));
      keys.push_back(key);
    }
  };
  for (std::size_t i = 0; i <= size; ++i) {
    const bool pause = i == size || data[i] == kPauzo;
    if (pause) {
      if (i > 0 && data[i - 1] == kEskapo) ++escapesThenPause;
      dekodilo.Pause();
      FUZZ_CHECK(!dekodilo.Pending());
    } else {
      const std::uint8_t byte = data[i];
      if (byte == kEskapo) ++escapes;
      seen[byte] = true;
      sent.push_back(byte);
      dekodilo.Feed(byte);
    }
    // The program takes keys between bytes at some moments and lets them pile up at
    // others; the input's own bytes decide which.
    if (i < size && (data[i] & 1)) drain();
  }
  drain();

  std::size_t escapeKeys = 0;
  for (std::uint8_t key : keys) {
    FUZZ_CHECK(seen[key]);
    if (key == kEskapo) ++escapeKeys;
  }
  FUZZ_CHECK(escapeKeys <= escapes);
  FUZZ_CHECK(escapeKeys >= escapesThenPause);
  if (escapes == 0) FUZZ_CHECK(keys == sent);

  // Clear forgets everything, also half a sequence.
  dekodilo.Feed(kEskapo);
  dekodilo.Feed('[');
  dekodilo.Clear();
  FUZZ_CHECK(!dekodilo.HasKey() && !dekodilo.Pending());
  return 0;
}
