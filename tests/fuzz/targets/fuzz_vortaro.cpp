// SPDX-License-Identifier: GPL-2.0-or-later
// The word list from any bytes. The first input byte picks what the rest becomes:
//   0: the file "VORTOJ.BIN" as it is (mostly too short: both loaders must refuse it);
//   1: a whole file, the rest repeated to 141,616 bytes or more: both loaders give the
//      same table, and a lookup that says yes has a record that holds the key;
//   2: words separated by newlines, built into a sorted table: every word is found and
//      nothing else is.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "ioerror.h"
#include "vortdosiero.h"

using namespace literfal;

namespace {

std::vector<std::string> Split(std::string_view rest) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || rest[i] == '\n') {
      parts.emplace_back(rest.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Record by record through the raw table, as the file format says.
bool HoldsLinearly(const Vortaro& vortaro, std::string_view key) {
  for (int i = 0; i < VORTNOMBRO; ++i) {
    const std::uint8_t* record = vortaro.Bytes() + static_cast<std::size_t>(i) * kRikordo;
    const std::size_t length = std::min<std::size_t>(record[0], kRikordo - 1);
    if (length == key.size() && std::memcmp(record + 1, key.data(), length) == 0) return true;
  }
  return false;
}

void RawFile(std::string_view rest) {
  const std::string path = fuzz::WriteScratch(kVortojDosiero, rest);
  bool loaded = false;
  try {
    INITVORT(path);
    loaded = true;
  } catch (const IoError& error) {
    FUZZ_CHECK(error.Number() == kLegEraro);
  }
  FUZZ_CHECK(loaded == (rest.size() >= kVortaroBajtoj));
  try {
    LoadVortaroFenestra(path);
    FUZZ_CHECK(loaded);
  } catch (const EFOpenError& error) {
    FUZZ_CHECK(!loaded && std::string_view(error.what()) == kVortojEraro);
  }
}

void TiledFile(std::string_view rest) {
  if (rest.empty()) return;
  const std::size_t extra = static_cast<unsigned char>(rest[0]);  // a longer file is fine
  std::string file;
  file.reserve(kVortaroBajtoj + extra);
  while (file.size() < kVortaroBajtoj + extra)
    file.append(rest.substr(0, kVortaroBajtoj + extra - file.size()));
  const std::string path = fuzz::WriteScratch(kVortojDosiero, file);
  const Vortaro konzola = INITVORT(path);
  const Vortaro fenestra = LoadVortaroFenestra(path);
  FUZZ_CHECK(std::memcmp(konzola.Bytes(), file.data(), kVortaroBajtoj) == 0);
  FUZZ_CHECK(std::memcmp(fenestra.Bytes(), file.data(), kVortaroBajtoj) == 0);
  // Keys: the records the binary search visits first, and pieces of the input.
  std::vector<std::string> keys = {konzola.Vorto(1), konzola.Vorto(VORTNOMBRO),
                                   konzola.Vorto(VORTNOMBRO / 2)};
  for (const std::string& part : Split(rest.substr(1))) {
    keys.push_back(part.substr(0, 10));
    if (keys.size() > 8) break;
  }
  for (const std::string& key : keys) {
    const bool found = konzola.EKZISTAS(key);
    FUZZ_CHECK(found == fenestra.EKZISTAS(key));
    if (key.size() > 7) FUZZ_CHECK(!found);
    if (found) FUZZ_CHECK(HoldsLinearly(konzola, key));
  }
}

void SortedWords(std::string_view rest) {
  std::set<std::string> words;
  for (const std::string& part : Split(rest)) words.insert(part.substr(0, 7));
  if (words.size() > static_cast<std::size_t>(VORTNOMBRO)) return;
  const Vortaro vortaro = Vortaro::FromWords({words.begin(), words.end()});
  for (const std::string& word : words) FUZZ_CHECK(vortaro.EKZISTAS(word));
  // The padding records in front are empty words: then the empty key is found.
  const bool padded = words.size() < static_cast<std::size_t>(VORTNOMBRO);
  FUZZ_CHECK(vortaro.EKZISTAS("") == (padded || words.count("") != 0));
  for (const std::string& word : words) {
    for (const std::string& near : {word + 'A', word.substr(0, word.size() / 2), word + "\x5b"}) {
      const bool expected =
          (near.empty() && padded) || (near.size() <= 7 && words.count(near) != 0);
      FUZZ_CHECK(vortaro.EKZISTAS(near) == expected);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      RawFile(rest);
      break;
    case 1:
      TiledFile(rest);
      break;
    default:
      SortedWords(rest);
      break;
  }
  return 0;
}
