// SPDX-License-Identifier: GPL-2.0-or-later
// The results file "LITERFAL.REZ" from any bytes: both programs' loaders, the table's
// accessors, a save followed by a reload of what was saved, and the insertion checked
// against a small model of the rule of its own: the table as a list of (score, name)
// places, where a new result goes below every equal or greater score, the places below
// move down whole and place 5 falls off. The same model checks a result entered as the
// programs enter it: merged into the table the file holds, saved, and read back.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "ioerror.h"
#include "nomo.h"
#include "plejdosiero.h"

using namespace literfal;

namespace {

void CheckTable(const Plej& table) {
  for (int place = 1; place <= kLokoj; ++place) {
    const std::string name = table.Name(place);
    FUZZ_CHECK(name.size() <= kNomLongo);
    const std::string line = table.ResultLine(place);
    const std::size_t digits = std::to_string(table.Score(place)).size();
    FUZZ_CHECK(line.size() == std::max<std::size_t>(digits, 6) + 1 + name.size());
    // No terminal ever gets a control from a name.
    for (unsigned char c : SafeTerminalName(name, TerminalCharset::Utf8)) {
      FUZZ_CHECK(c >= 32 && c != 127);
    }
    for (unsigned char c : SafeTerminalName(name, TerminalCharset::EightBit)) {
      FUZZ_CHECK(c >= 32 && (c < 127 || c > 0x9F));
    }
    for (unsigned char c : SafeTerminalName(name, TerminalCharset::Ascii)) {
      FUZZ_CHECK(c >= 32 && c < 127);
    }
    DecodeName(name);
  }
}

// Saves `table`, then reads the file back raw and both programs' ways.
void RoundTrip(const Plej& table, const std::string& path) {
  SavePlej(table, path);
  const std::string saved = fuzz::ReadFile(path);
  FUZZ_CHECK(saved.size() == kPlejBajtoj);
  FUZZ_CHECK(std::memcmp(saved.data(), table.bytes.data(), kPlejBajtoj) == 0);
  FUZZ_CHECK(LoadPlejKonzola(path).bytes == table.bytes);
  FUZZ_CHECK(LoadPlejFenestra(path).bytes == table.bytes);
}

// One place of the model: the score, and the whole 56-byte entry it came from (an entry
// moves as a whole), or for a new result its name.
struct Place {
  std::int32_t score;
  std::string entry;
  std::string name;
};

std::vector<Place> Places(const Plej& table) {
  std::vector<Place> places;
  for (int place = 1; place <= kLokoj; ++place) {
    const auto* at = reinterpret_cast<const char*>(table.bytes.data()) + (place - 1) * kEniro;
    places.push_back({table.Score(place), std::string(at, kEniro), table.Name(place)});
  }
  return places;
}

// The table in place order: the same entries, stably sorted best first.
Plej InPlaceOrder(const Plej& table) {
  std::vector<Place> places = Places(table);
  std::stable_sort(places.begin(), places.end(),
                   [](const Place& a, const Place& b) { return a.score > b.score; });
  Plej sorted;
  for (std::size_t i = 0; i < places.size(); ++i) {
    std::memcpy(sorted.bytes.data() + i * kEniro, places[i].entry.data(), kEniro);
  }
  return sorted;
}

// The rule, on the list: below every equal or greater score, or nowhere.
std::vector<Place> Entered(std::vector<Place> places, std::string_view name, std::int32_t score) {
  std::size_t below = 0;
  while (below < places.size() && places[below].score >= score) ++below;
  if (below == places.size()) return places;
  places.insert(places.begin() + static_cast<std::ptrdiff_t>(below),
                {score, std::string(), CutName(name, kNomLongo)});
  places.pop_back();
  return places;
}

// `after` is `before` (a table in place order) with the result entered by the model.
void CheckEntered(const Plej& before, const Plej& after, std::string_view name,
                  std::int32_t score) {
  const std::vector<Place> expected = Entered(Places(before), name, score);
  const std::vector<Place> got = Places(after);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    FUZZ_CHECK(got[i].score == expected[i].score);
    FUZZ_CHECK(got[i].name == expected[i].name);
    // An old entry moves whole, with the bytes that carry no meaning.
    if (!expected[i].entry.empty()) FUZZ_CHECK(got[i].entry == expected[i].entry);
  }
}

// A result entered as the programs enter it, into a file that holds `file` while the
// program's own table is `memory` (both in place order): a whole table in the file is what
// the result enters, anything shorter is passed over for `memory`. The file then holds the
// table entered, byte for byte the program's table, and both loaders read it back.
void CheckMerged(std::string_view file, const Plej& memory, std::string_view name,
                 std::int32_t score) {
  const std::string path = fuzz::WriteScratch(kRezultDosiero, file);
  Plej fromFile;
  std::memcpy(fromFile.bytes.data(), file.data(), std::min(file.size(), kPlejBajtoj));
  const Plej& before = file.size() >= kPlejBajtoj ? fromFile : memory;
  Plej table = memory;
  EnterResult(table, name, score, path);
  CheckEntered(before, table, name, score);
  const std::string saved = fuzz::ReadFile(path);
  FUZZ_CHECK(saved.size() == kPlejBajtoj);
  FUZZ_CHECK(std::memcmp(saved.data(), table.bytes.data(), kPlejBajtoj) == 0);
  FUZZ_CHECK(LoadPlejFenestra(path).bytes == table.bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::WriteScratch(kRezultDosiero, bytes);

  // The console program: up to 280 bytes, the rest zero; an empty file is error 100.
  Plej konzola;
  bool konzolaLoaded = false;
  try {
    konzola = LoadPlejKonzola(path);
    konzolaLoaded = true;
  } catch (const IoError& error) {
    FUZZ_CHECK(size == 0 && error.Number() == kLegEraro);
  }
  if (size > 0) {
    FUZZ_CHECK(konzolaLoaded);
    const std::size_t n = std::min(size, kPlejBajtoj);
    FUZZ_CHECK(std::memcmp(konzola.bytes.data(), data, n) == 0);
    FUZZ_CHECK(std::all_of(konzola.bytes.begin() + static_cast<std::ptrdiff_t>(n),
                           konzola.bytes.end(), [](std::uint8_t b) { return b == 0; }));
  }

  // The windowed program: exactly the first 280 bytes, or "LITERFAL.REZ estas malbona".
  bool fenestraLoaded = false;
  try {
    const Plej fenestra = LoadPlejFenestra(path);
    fenestraLoaded = true;
    FUZZ_CHECK(fenestra.bytes == konzola.bytes);
  } catch (const RezultojMalbonaj& error) {
    FUZZ_CHECK(std::string_view(error.what()) == kRezultojEraro);
  }
  FUZZ_CHECK(fenestraLoaded == (size >= kPlejBajtoj));

  if (!konzolaLoaded) return 0;
  CheckTable(konzola);
  RoundTrip(konzola, path);

  // A result entered with a name and a score from the input's last bytes.
  std::int32_t score = 0;
  if (size >= 4) std::memcpy(&score, data + size - 4, 4);
  const std::string_view name = bytes.substr(size > 64 ? size - 64 : 0);
  Plej entered = konzola;
  entered.ENMETUREZ(name, score);
  FUZZ_CHECK(CutName(name, kNomLongo).size() <= kNomLongo);
  CheckTable(entered);
  RoundTrip(entered, path);

  // The rule, on the same entries in place order (the only order a table is ever in).
  const Plej sorted = InPlaceOrder(konzola);
  Plej result = sorted;
  if (sorted.Qualifies(score)) result.ENMETUREZ(name, score);
  CheckEntered(sorted, result, name, score);
  // Merged into what the file holds now: this input's table while the program holds the
  // defaults, or, from a short file, the program's own table.
  const std::string sortedBytes(reinterpret_cast<const char*>(sorted.bytes.data()), kPlejBajtoj);
  if (size >= kPlejBajtoj) {
    CheckMerged(sortedBytes, Plej::Defaults(), name, score);
  } else {
    CheckMerged(bytes, sorted, name, score);
  }
  return 0;
}
