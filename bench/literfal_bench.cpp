// SPDX-License-Identifier: GPL-2.0-or-later
// Benchmarks: the word search over full and game-like boards and the lookup, each beside
// the reference (the binary search of tests/core/reference_search.h) and a hash set of the
// same words in the same run; the prefix tree's build time and memory; loading the two
// data files. Run through bench/run-all.sh. A summary of the goals ends the output, on
// standard error.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "literoj.h"
#include "plejdosiero.h"
#include "reference_search.h"
#include "reguloj.h"
#include "signifdosiero.h"
#include "silent_game.h"
#include "vortdosiero.h"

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

using Board = reference::Board;

// A full board of letters drawn from the bag by a fixed generator.
Board RandomBoard(std::uint32_t seed) {
  std::mt19937 generator(seed);
  return reference::FullBoard(generator);
}

// CPU time rather than wall time, so that other work on a busy machine does not tilt
// the comparison.
double ThreadCpuNs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// The figures measured against a goal in this run, printed after the benchmarks.
struct Goal {
  double value;
  double goal;  // 0: a figure shown beside the others, with no goal
  bool atMost;  // the value must not exceed the goal (else: reach it)
  const char* unit;
};
std::map<std::string, Goal>& Goals() {
  static std::map<std::string, Goal> goals;
  return goals;
}

// On standard error, so that standard output holds only the benchmarks' report, a whole
// JSON or CSV document with --benchmark_format=json or csv.
void PrintGoals() {
  if (Goals().empty()) return;
  std::fprintf(stderr, "\nGoals of the word search (figures of the last run of each benchmark):\n");
  for (const auto& [what, g] : Goals()) {
    std::fprintf(stderr, "  %-52s %10.2f %-3s", what.c_str(), g.value, g.unit);
    if (g.goal == 0) {
      std::fprintf(stderr, "\n");
      continue;
    }
    const bool met = g.atMost ? g.value <= g.goal : g.value >= g.goal;
    std::fprintf(stderr, " (goal %s %g) %s\n", g.atMost ? "<=" : ">=", g.goal,
                 met ? "met" : "NOT MET");
  }
}

// How many words one CIUJVORTOJ call removes from `board`.
int WordsRemoved(const Board& board) {
  SilentObservanto observanto;
  FixedFonto hazardo;
  Reguloj ludo(ShippedList(), observanto, hazardo, kKonzolaKolumno);
  ludo.stato.KRUCVORTO = board;
  ludo.CIUJVORTOJ();
  return observanto.words;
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
  SilentObservanto observanto;
  FixedFonto hazardo;
  Reguloj ludo(ShippedList(), observanto, hazardo, kKonzolaKolumno);
  for (auto _ : state) {
    ludo.stato.KRUCVORTO = board;  // 81 bytes: the removal changed the last one
    ludo.CIUJVORTOJ();
    benchmark::DoNotOptimize(ludo.stato.REZULTO);
  }
  state.counters["words"] =
      static_cast<double>(observanto.words) / static_cast<double>(state.iterations());
}

void BM_CIUJVORTOJ_FullBoardNoWord(benchmark::State& state) {
  RunSearch(state, TheBoards().noWord);
}
void BM_CIUJVORTOJ_OneWord(benchmark::State& state) { RunSearch(state, TheBoards().oneWord); }
void BM_CIUJVORTOJ_Cascade(benchmark::State& state) { RunSearch(state, TheBoards().cascade); }
BENCHMARK(BM_CIUJVORTOJ_FullBoardNoWord);
BENCHMARK(BM_CIUJVORTOJ_OneWord);
BENCHMARK(BM_CIUJVORTOJ_Cascade);

// 1,000 boards that the word search gets in games played by a player who presses keys
// at random, and 1,000 boards of columns packed to random heights (more words, more
// cascades than any game).
const std::vector<Board>& GameLikeBoards() {
  static const std::vector<Board> boards = reference::PlayedBoards(ShippedList(), 1000, 1000);
  return boards;
}
const std::vector<Board>& PackedBoards() {
  static const std::vector<Board> boards = [] {
    std::mt19937 generator(1000);
    std::vector<Board> made;
    made.reserve(1000);
    for (int n = 0; n < 1000; ++n) made.push_back(reference::PackedBoard(generator));
    return made;
  }();
  return boards;
}

// One CIUJVORTOJ call on each board, from a fresh game state; the words removed.
template <typename Search>
int SearchAll(const std::vector<Board>& boards, int repeats, Stato& stato,
              SilentObservanto& observanto, Search search) {
  observanto.words = 0;
  for (int n = 0; n < repeats; ++n) {
    for (const Board& board : boards) {
      stato = Stato{};
      stato.KRUCVORTO = board;
      search();
    }
  }
  return observanto.words;
}

// The programs' search alone over the 1,000 game-like boards.
void BM_CIUJVORTOJ_GameLike1000(benchmark::State& state) {
  SilentObservanto observanto;
  FixedFonto hazardo;
  Reguloj ludo(ShippedList(), observanto, hazardo, kKonzolaKolumno);
  int words = 0;
  for (auto _ : state) {
    words = SearchAll(GameLikeBoards(), 1, ludo.stato, observanto, [&] { ludo.CIUJVORTOJ(); });
  }
  state.counters["words_per_board"] = words / 1000.0;
}
BENCHMARK(BM_CIUJVORTOJ_GameLike1000)->Unit(benchmark::kMicrosecond);

// The programs' search and the reference on the same boards, side by side in one run:
// microseconds per call of each and the speed-up (the reference's time over ours).
// Single boards are searched `repeats` times between two clock readings.
void SideBySide(benchmark::State& state, const std::vector<Board>& boards, int repeats,
                const char* goalName, double goal = 0) {
  SilentObservanto observanto;
  FixedFonto hazardo;
  Reguloj ludo(ShippedList(), observanto, hazardo, kKonzolaKolumno);
  Stato reference;
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const double t0 = ThreadCpuNs();
    const int ourWords =
        SearchAll(boards, repeats, ludo.stato, observanto, [&] { ludo.CIUJVORTOJ(); });
    const double t1 = ThreadCpuNs();
    const int theirWords = SearchAll(boards, repeats, reference, observanto, [&] {
      reference::CIUJVORTOJ(reference, ShippedList(), observanto);
    });
    const double t2 = ThreadCpuNs();
    if (ourWords != theirWords) state.SkipWithError("the searches removed different words");
    ours += t1 - t0;
    theirs += t2 - t1;
  }
  const double calls =
      static_cast<double>(state.iterations()) * repeats * static_cast<double>(boards.size());
  state.counters["index_us"] = ours / calls / 1e3;
  state.counters["reference_us"] = theirs / calls / 1e3;
  state.counters["speedup"] = theirs / ours;
  state.counters["words_per_board"] =
      static_cast<double>(
          SearchAll(boards, 1, ludo.stato, observanto, [&] { ludo.CIUJVORTOJ(); })) /
      static_cast<double>(boards.size());
  Goals()[goalName] = Goal{theirs / ours, goal, false, "x"};
}

void BM_Search_vs_Reference_FullBoardNoWord(benchmark::State& state) {
  SideBySide(state, {TheBoards().noWord}, 64, "speed-up, full board without a word", 20);
}
void BM_Search_vs_Reference_OneWord(benchmark::State& state) {
  SideBySide(state, {TheBoards().oneWord}, 64, "speed-up, full board with one word");
}
void BM_Search_vs_Reference_Cascade(benchmark::State& state) {
  SideBySide(state, {TheBoards().cascade}, 16, "speed-up, full board with a cascade");
}
void BM_Search_vs_Reference_GameLike1000(benchmark::State& state) {
  SideBySide(state, GameLikeBoards(), 1, "speed-up, 1,000 game-like boards", 10);
}
void BM_Search_vs_Reference_Packed1000(benchmark::State& state) {
  SideBySide(state, PackedBoards(), 1, "speed-up, 1,000 packed boards");
}
BENCHMARK(BM_Search_vs_Reference_FullBoardNoWord);
BENCHMARK(BM_Search_vs_Reference_OneWord);
BENCHMARK(BM_Search_vs_Reference_Cascade);
BENCHMARK(BM_Search_vs_Reference_GameLike1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_vs_Reference_Packed1000)->Unit(benchmark::kMillisecond);

// Every word of the list, and as many keys that are not: each word with one more letter
// or with its last letter changed, kept only when the list does not hold it.
struct Keys {
  std::vector<std::string> hits, misses;
  Keys() {
    const Vortaro& vortaro = ShippedList();
    for (int i = 1; i <= VORTNOMBRO; ++i) hits.push_back(vortaro.Vorto(i));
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
void BM_UnorderedSet_Misses(benchmark::State& state) {
  RunLookups(state, TheKeys().misses, InHashSet);
}
BENCHMARK(BM_EKZISTAS_Hits);
BENCHMARK(BM_EKZISTAS_Misses);
BENCHMARK(BM_UnorderedSet_Hits);
BENCHMARK(BM_UnorderedSet_Misses);

bool ReferenceEkzistas(const std::string& key) { return reference::EKZISTAS(ShippedList(), key); }

// The three lookups over the same keys (every hit and every miss) in one run, side by
// side: nanoseconds per lookup of each, and the ratio of EKZISTAS to the hash set (above
// 1: EKZISTAS is slower).
void BM_EKZISTAS_vs_UnorderedSet(benchmark::State& state) {
  std::vector<std::string> keys = TheKeys().hits;
  keys.insert(keys.end(), TheKeys().misses.begin(), TheKeys().misses.end());
  HashSet();
  double ours = 0, theirs = 0, reference = 0;  // nanoseconds of this thread's CPU time
  std::size_t found = 0;
  for (auto _ : state) {
    const double t0 = ThreadCpuNs();
    for (const std::string& key : keys) found += Ekzistas(key) ? 1 : 0;
    const double t1 = ThreadCpuNs();
    for (const std::string& key : keys) found += InHashSet(key) ? 1 : 0;
    const double t2 = ThreadCpuNs();
    for (const std::string& key : keys) found += ReferenceEkzistas(key) ? 1 : 0;
    const double t3 = ThreadCpuNs();
    ours += t1 - t0;
    theirs += t2 - t1;
    reference += t3 - t2;
  }
  benchmark::DoNotOptimize(found);
  const double lookups = static_cast<double>(state.iterations()) * static_cast<double>(keys.size());
  const double oursNs = ours / lookups;
  const double theirsNs = theirs / lookups;
  state.counters["EKZISTAS_ns"] = oursNs;
  state.counters["unordered_set_ns"] = theirsNs;
  state.counters["reference_ns"] = reference / lookups;
  state.counters["ratio"] = oursNs / theirsNs;
  Goals()["lookup time, EKZISTAS over unordered_set"] = Goal{oursNs / theirsNs, 1, true, "x"};
}
BENCHMARK(BM_EKZISTAS_vs_UnorderedSet);

// Building the prefix tree from the loaded table, as every load does; its memory.
void BM_Indekso_Build(benchmark::State& state) {
  std::size_t bytes = 0;
  const double start = ThreadCpuNs();
  for (auto _ : state) {
    const Indekso indekso(ShippedList().Bytes());
    bytes = indekso.MemoryBytes();
    benchmark::DoNotOptimize(bytes);
  }
  const double buildUs = (ThreadCpuNs() - start) / static_cast<double>(state.iterations()) / 1e3;
  Goals()["index build time"] = Goal{buildUs, 1000, true, "us"};
  const Indekso& indekso = ShippedList().Indeksa();
  state.counters["nodes"] = static_cast<double>(indekso.NodeCount());
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["of_list"] = static_cast<double>(bytes) / static_cast<double>(kVortaroBajtoj);
  Goals()["index memory over the list (141,616 bytes)"] =
      Goal{static_cast<double>(bytes) / static_cast<double>(kVortaroBajtoj), 2, true, "x"};
}
BENCHMARK(BM_Indekso_Build)->Unit(benchmark::kMicrosecond);

void BM_INITVORT(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(INITVORT(VortojPath()));
}
void BM_LoadVortaroFenestra(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LoadVortaroFenestra(VortojPath()));
}
BENCHMARK(BM_INITVORT);
BENCHMARK(BM_LoadVortaroFenestra);

// The meanings of the words: loading SIGNIFOJ.TXT, and the look-up of a found word's
// meaning (every word of the list in turn, in French, so that a word without a French
// gloss falls back to English as the front ends ask).
const std::string& SignifojPath() {
  static const std::string path =
      VortojPath().substr(0, VortojPath().rfind('/') + 1) + kSignifojDosiero;
  return path;
}
void BM_LoadSignifoj(benchmark::State& state) {
  std::string noto;
  for (auto _ : state) benchmark::DoNotOptimize(LoadSignifoj(noto, SignifojPath()));
}
void BM_Klarigu(benchmark::State& state) {
  std::string noto;
  static const std::optional<Signifoj> signifoj = LoadSignifoj(noto, SignifojPath());
  if (!signifoj) {
    state.SkipWithError(noto.c_str());
    return;
  }
  RunLookups(state, TheKeys().hits,
             [](const std::string& key) { return signifoj->Klarigu(key, "fr").has_value(); });
}
BENCHMARK(BM_LoadSignifoj);
BENCHMARK(BM_Klarigu);

// A results file with the default table in a temporary folder.
class RezultDosiero {
 public:
  RezultDosiero() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "literfal-bench-XXXXXX").string();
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

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  literfal::PrintGoals();
  return 0;
}
