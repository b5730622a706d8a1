// The results file "LITERFAL.REZ" from any bytes: both programs' loaders, the table's
// accessors and insertion, and a save followed by a reload of what was saved.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "ioerror.h"
#include "nomo.h"
#include "plej.h"

using namespace literfal;

namespace {

void CheckTable(const Plej& table) {
  for (int place = 1; place <= kLokoj; ++place) {
    const std::string name = table.Name(place);
    FUZZ_CHECK(name.size() <= kNomLongo);
    const std::string line = table.ResultLine(place);
    const std::size_t digits = std::to_string(table.Score(place)).size();
    FUZZ_CHECK(line.size() == std::max<std::size_t>(digits, 6) + 1 + name.size());
    for (unsigned char c : SafeTerminalName(name)) FUZZ_CHECK(c >= 32 && c != 127);
    DecodeName(name);
  }
}

// Saves `table`, then reads the file back raw and both programs' ways.
void RoundTrip(const Plej& table, const std::string& path) {
  SavePlej(table, path);
  const std::string saved = fuzz::ReadWhole(path);
  FUZZ_CHECK(saved.size() == kPlejBajtoj);
  FUZZ_CHECK(std::memcmp(saved.data(), table.bytes.data(), kPlejBajtoj) == 0);
  FUZZ_CHECK(LoadPlejKonzola(path).bytes == table.bytes);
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
    FUZZ_CHECK(std::all_of(konzola.bytes.begin() + static_cast<std::ptrdiff_t>(n), konzola.bytes.end(),
                           [](std::uint8_t b) { return b == 0; }));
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
  return 0;
}
