// The word list "VORTOJ.BIN": 17702 records of 8 bytes (a length byte and seven letter
// codes), sorted in the word order below, loaded once and then only asked whether a
// word is in it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace literfal {

inline constexpr int VORTNOMBRO = 17702;  // records, a constant: the file's size is not looked at
inline constexpr std::size_t kRikordo = 8;
inline constexpr std::size_t kVortaroBajtoj = VORTNOMBRO * kRikordo;  // 141,616
inline constexpr const char* kVortojDosiero = "VORTOJ.BIN";

// The word order: letter by letter as unsigned bytes; a word before its continuations.
// Returns <0, 0 or >0.
int CompareWords(std::string_view a, std::string_view b);

class Vortaro {
 public:
  // Takes the first 141,616 bytes of `bytes`, which must hold at least that many.
  explicit Vortaro(std::string_view bytes);

  // Builds a table from any words (tests and tools): sorted, and padded in front with
  // empty records up to 17702. Throws std::invalid_argument for more than 17702 words.
  static Vortaro FromWords(std::vector<std::string> words);

  // The word of record i, 1..17702; the length byte is taken as at most 7.
  std::string VORTARO(int i) const;
  // Binary search over the records, at most 15 comparisons.
  bool EKZISTAS(std::string_view key) const;

  const std::uint8_t* Bytes() const { return table_->data(); }

 private:
  std::string_view Record(int i) const;
  std::shared_ptr<const std::array<std::uint8_t, kVortaroBajtoj>> table_;
};

// Console loading: reads the first 141,616 bytes of `path`; throws IoError
// (2 missing, 5 no access, 100 short or unreadable...).
Vortaro INITVORT(const std::string& path = kVortojDosiero);

// The windowed program's error for a failed load: "Erraro en legado VORTOJ.BIN".
class EFOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
inline constexpr const char* kVortojEraro = "Erraro en legado VORTOJ.BIN";

// Windowed loading: the same read; any failure throws EFOpenError(kVortojEraro).
Vortaro LoadVortaroFenestra(const std::string& path = kVortojDosiero);

// True when `name` is a file that can be opened for reading and writing (a folder
// is not). Every failure is false and leaves nothing behind.
bool FILEEXISTS(const std::string& name);

}  // namespace literfal
