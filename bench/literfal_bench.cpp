// Benchmarks: the word search over a full board, the lookup against a hash set of the
// same words, and loading the two data files. Run through bench/run-all.sh.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <ctime>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "literoj.h"
#include "plej.h"
#include "reguloj.h"
#include "vortunit.h"

namespace literfal {
namespace {

const std::string& VortojPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("LITERFAL_DATA_DIR");
    return std::string(dir != nullptr ? dir : LITERFAL_DATA_DIR) + "/VORTOJ.BIN";
  }();
  return path;
}

const Vortaro& ShippedList() {
  static const Vortaro vortaro = INITVORT(VortojPath());
  return vortaro;
}

// A program that shows nothing: the rules run, only the found words are counted.
class SilentVidilo : public Vidilo {
 public:
  void ShowCell(int, int) override {}
  void WordFound(std::string_view, std::int32_t) override { ++words; }
  void ScoreChanged(std::int32_t) override {}
  void IntervalChanged(std::int16_t) override {}
  void RedrawBoard() override {}
  void GameOver() override {}
  int words = 0;
};

// Always the first letter of the bag; the word search never draws one.
class FixedHazardo : public Hazardo {
 public:
  void Seed() override {}
  int Pozicio() override { return 0; }
};

using Board = std::array<std::uint8_t, kLargho * kLargho>;

// A full board of letters drawn from the bag by a fixed generator.
Board RandomBoard(std::uint32_t seed) {
  std::mt19937 generator(seed);
  Board board;
  for (auto& cell : board) cell = static_cast<std::uint8_t>(ELEKTO[generator() % ELEKTO.size()]);
  return board;
}

// How many words one CIUJVORTOJ call removes from `board`.
int WordsRemoved(const Board& board) {
  SilentVidilo vidilo;
  FixedHazardo hazardo;
  Ludo ludo(ShippedList(), vidilo, hazardo, kKonzolaKolumno);
  ludo.stato.KRUCVORTO = board;
  ludo.CIUJVORTOJ();
  return vidilo.words;
}

// The boards of the three word-search figures, found once among fixed seeds: a full
// board with no word, one from which exactly one word goes, and the longest cascade.
struct Boards {
  Board noWord{}, oneWord{}, cascade{};
  int cascadeWords = 0;
  Boards() {
    bool haveNone = false, haveOne = false;
    for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
      const Board board = RandomBoard(seed);
      const int words = WordsRemoved(board);
      if (words == 0 && !haveNone) noWord = board, haveNone = true;
      if (words == 1 && !haveOne) oneWord = board, haveOne = true;
      if (words > cascadeWords) cascade = board, cascadeWords = words;
    }
    if (!haveNone || !haveOne || cascadeWords < 2) throw std::runtime_error("no suitable boards");
  }
};

const Boards& TheBoards() {
  static const Boards boards;
  return boards;
}

void RunSearch(benchmark::State& state, const Board& board) {
  SilentVidilo vidilo;
  FixedHazardo hazardo;
  Ludo ludo(ShippedList(), vidilo, hazardo, kKonzolaKolumno);
  for (auto _ : state) {
    ludo.stato.KRUCVORTO = board;  // 81 bytes: the removal changed the last one
    ludo.CIUJVORTOJ();
    benchmark::DoNotOptimize(ludo.stato.REZULTO);
  }
  state.counters["words"] = static_cast<double>(vidilo.words) / static_cast<double>(state.iterations());
}

void BM_CIUJVORTOJ_FullBoardNoWord(benchmark::State& state) { RunSearch(state, TheBoards().noWord); }
void BM_CIUJVORTOJ_OneWord(benchmark::State& state) { RunSearch(state, TheBoards().oneWord); }
void BM_CIUJVORTOJ_Cascade(benchmark::State& state) { RunSearch(state, TheBoards().cascade); }
BENCHMARK(BM_CIUJVORTOJ_FullBoardNoWord);
BENCHMARK(BM_CIUJVORTOJ_OneWord);
BENCHMARK(BM_CIUJVORTOJ_Cascade);

// Every word of the list, and as many keys that are not: each word with one more letter
// or with its last letter changed, kept only when the list does not hold it.
struct Keys {
  std::vector<std::string> hits, misses;
  Keys() {
    const Vortaro& vortaro = ShippedList();
    for (int i = 1; i <= VORTNOMBRO; ++i) hits.push_back(vortaro.VORTARO(i));
    std::size_t n = 0;
    for (const std::string& word : hits) {
      std::string key = word + ELEKTO[n++ % ELEKTO.size()];
      if (n % 2 == 0) key = word.substr(0, word.size() - 1) + ELEKTO[(n * 7) % ELEKTO.size()];
      if (!vortaro.EKZISTAS(key)) misses.push_back(key);
    }
  }
};

const Keys& TheKeys() {
  static const Keys keys;
  return keys;
}

template <typename Lookup>
void RunLookups(benchmark::State& state, const std::vector<std::string>& keys, Lookup lookup) {
  std::size_t found = 0;
  for (auto _ : state) {
    for (const std::string& key : keys) found += lookup(key) ? 1 : 0;
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
}

bool Ekzistas(const std::string& key) { return ShippedList().EKZISTAS(key); }

const std::unordered_set<std::string>& HashSet() {
  static const std::unordered_set<std::string> set(TheKeys().hits.begin(), TheKeys().hits.end());
  return set;
}
bool InHashSet(const std::string& key) { return HashSet().count(key) != 0; }

void BM_EKZISTAS_Hits(benchmark::State& state) { RunLookups(state, TheKeys().hits, Ekzistas); }
void BM_EKZISTAS_Misses(benchmark::State& state) { RunLookups(state, TheKeys().misses, Ekzistas); }
void BM_UnorderedSet_Hits(benchmark::State& state) { RunLookups(state, TheKeys().hits, InHashSet); }
void BM_UnorderedSet_Misses(benchmark::State& state) { RunLookups(state, TheKeys().misses, InHashSet); }
BENCHMARK(BM_EKZISTAS_Hits);
BENCHMARK(BM_EKZISTAS_Misses);
BENCHMARK(BM_UnorderedSet_Hits);
BENCHMARK(BM_UnorderedSet_Misses);

// CPU time rather than wall time, so that other work on a busy machine does not tilt
// the comparison.
double ThreadCpuNs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// Both lookups over the same keys (every hit and every miss) in one run, side by side:
// nanoseconds per lookup of each and their ratio (above 1: the binary search is slower).
void BM_EKZISTAS_vs_UnorderedSet(benchmark::State& state) {
  std::vector<std::string> keys = TheKeys().hits;
  keys.insert(keys.end(), TheKeys().misses.begin(), TheKeys().misses.end());
  HashSet();
  double ours = 0, theirs = 0;  // nanoseconds of this thread's CPU time
  std::size_t found = 0;
  for (auto _ : state) {
    const double t0 = ThreadCpuNs();
    for (const std::string& key : keys) found += Ekzistas(key) ? 1 : 0;
    const double t1 = ThreadCpuNs();
    for (const std::string& key : keys) found += InHashSet(key) ? 1 : 0;
    const double t2 = ThreadCpuNs();
    ours += t1 - t0;
    theirs += t2 - t1;
  }
  benchmark::DoNotOptimize(found);
  const double lookups = static_cast<double>(state.iterations()) * static_cast<double>(keys.size());
  const double oursNs = ours / lookups;
  const double theirsNs = theirs / lookups;
  state.counters["EKZISTAS_ns"] = oursNs;
  state.counters["unordered_set_ns"] = theirsNs;
  state.counters["ratio"] = oursNs / theirsNs;
}
BENCHMARK(BM_EKZISTAS_vs_UnorderedSet);

void BM_INITVORT(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(INITVORT(VortojPath()));
}
void BM_LoadVortaroFenestra(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LoadVortaroFenestra(VortojPath()));
}
BENCHMARK(BM_INITVORT);
BENCHMARK(BM_LoadVortaroFenestra);

// A results file with the default table in a temporary folder.
class RezultDosiero {
 public:
  RezultDosiero() {
    std::string pattern = (std::filesystem::temp_directory_path() / "literfal-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    dir_ = pattern;
    SavePlej(Plej::Defaults(), Path());
  }
  ~RezultDosiero() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string Path() const { return (dir_ / kRezultDosiero).string(); }

 private:
  std::filesystem::path dir_;
};

void BM_LoadPlejKonzola(benchmark::State& state) {
  const RezultDosiero file;
  for (auto _ : state) benchmark::DoNotOptimize(LoadPlejKonzola(file.Path()));
}
void BM_LoadPlejFenestra(benchmark::State& state) {
  const RezultDosiero file;
  for (auto _ : state) benchmark::DoNotOptimize(LoadPlejFenestra(file.Path()));
}
// A save writes a new file, flushes it to the disk and renames it: the disk decides.
void BM_SavePlej(benchmark::State& state) {
  const RezultDosiero file;
  const Plej table = Plej::Defaults();
  for (auto _ : state) SavePlej(table, file.Path());
}
BENCHMARK(BM_LoadPlejKonzola);
BENCHMARK(BM_LoadPlejFenestra);
BENCHMARK(BM_SavePlej)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace literfal

BENCHMARK_MAIN();
