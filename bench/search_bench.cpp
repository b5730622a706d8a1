// SPDX-License-Identifier: GPL-2.0-or-later
// The word search on fixed sets of boards, built twice from this one file: as a native
// program (literfal_search_bench, in the bench build) and as a WebAssembly module
// (literfal_web_bench.wasm, in the web build, not part of the site), so that
// bench/measure_web.py can time the browser beside the native program on the same boards
// with the same code. The module is built as the site's module is and imports nothing; the
// page that runs it times each call with performance.now(), the program with the steady
// clock. Each call reports the words it removed, so both sides can be seen doing the same work.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "reference_search.h"
#include "reguloj.h"
#include "silent_game.h"
#include "vortunit.h"

namespace literfal {
namespace {

using Board = reference::Board;

// The sets, as literfal_bench has them: 1,000 boards from games played with random keys,
// 1,000 boards of columns packed to random heights, 1,000 full boards.
constexpr int kSets = 3;
constexpr int kBoards = 1000;

struct Bench {
  explicit Bench(Vortaro list) : vortaro(std::move(list)) {
    boards[0] = reference::PlayedBoards(vortaro, 1000, kBoards);
    std::mt19937 packed(1000);
    std::mt19937 full(1);
    for (int n = 0; n < kBoards; ++n) {
      boards[1].push_back(reference::PackedBoard(packed));
      boards[2].push_back(reference::FullBoard(full));
    }
  }

  // One CIUJVORTOJ call on each board of set `set`, from a fresh game state, `repeats`
  // times over; the words removed.
  int Search(int set, int repeats) {
    if (set < 0 || set >= kSets) return -1;
    SilentObservanto observanto;
    FixedFonto hazardo;
    Reguloj ludo(vortaro, observanto, hazardo, kKonzolaKolumno);
    for (int n = 0; n < repeats; ++n) {
      for (const Board& board : boards[set]) {
        ludo.stato = Stato{};
        ludo.stato.KRUCVORTO = board;
        ludo.CIUJVORTOJ();
      }
    }
    return observanto.words;
  }

  Vortaro vortaro;
  std::vector<Board> boards[kSets];
};

std::optional<Bench>& TheBench() {
  static auto* bench = new std::optional<Bench>;
  return *bench;
}

// The word list from `bytes`; false when they are not one.
bool Prepare(std::string_view bytes) {
  std::optional<Vortaro> vortaro = Vortaro::FromBytes(bytes);
  if (!vortaro) return false;
  TheBench().emplace(std::move(*vortaro));
  return true;
}

}  // namespace
}  // namespace literfal

#ifdef __wasm__

#define EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {
std::vector<char>& Buffer() {
  static auto* buffer = new std::vector<char>;
  return *buffer;
}
}  // namespace

// A buffer of `size` bytes for the page to fill with the word list.
EXPORT(buffer) char* ExportBuffer(std::uint32_t size) {
  Buffer().assign(size, 0);
  return Buffer().data();
}
// The sets of boards made with the word list in the buffer: 1, or 0 when it is not one.
EXPORT(prepare) int ExportPrepare() {
  const bool done = literfal::Prepare({Buffer().data(), Buffer().size()});
  Buffer().clear();
  Buffer().shrink_to_fit();
  return done ? 1 : 0;
}
EXPORT(boards) int ExportBoards() { return literfal::kBoards; }
// The words removed; -1 for no such set or no word list.
EXPORT(search) int ExportSearch(int set, int repeats) {
  auto& bench = literfal::TheBench();
  return bench ? bench->Search(set, repeats) : -1;
}

#else

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

// literfal_search_bench VORTOJ.BIN REPEATS...: one line per set, "set words nanoseconds",
// the set searched REPEATS times over after one pass to warm up; REPEATS as many as sets.
int main(int argc, char** argv) {
  if (argc != 2 + literfal::kSets) {
    std::fprintf(stderr, "usage: %s VORTOJ.BIN REPEATS REPEATS REPEATS\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (!literfal::Prepare(bytes)) {
    std::fprintf(stderr, "%s: not a word list\n", argv[1]);
    return 1;
  }
  auto& bench = *literfal::TheBench();
  for (int set = 0; set < literfal::kSets; ++set) {
    const int repeats = std::atoi(argv[2 + set]);
    bench.Search(set, 1);
    const auto start = std::chrono::steady_clock::now();
    const int words = bench.Search(set, repeats);
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    std::printf("%d %d %.0f\n", set, words, took.count());
  }
  return 0;
}

#endif
