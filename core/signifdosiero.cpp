// SPDX-License-Identifier: GPL-2.0-or-later
#include "signifdosiero.h"

#include <fcntl.h>
#include <unistd.h>

#include "dosiero.h"
#include "ioerror.h"

namespace literfal {

namespace {

// Larger than any file of meanings the tool makes by far; a bigger file is not one.
constexpr std::size_t kPlejGranda = 16 * 1024 * 1024;

std::string ReadWhole(const std::string& path) {
  const int fd = OpenRegular(path, O_RDONLY, IoDirection::Read);
  constexpr std::size_t kPeco = 64 * 1024;
  std::string text;
  for (;;) {
    const std::size_t had = text.size();
    text.resize(had + kPeco);
    const std::size_t got = ReadUpTo(fd, text.data() + had, kPeco, path);
    text.resize(had + got);
    // Checked before the short-read test, so a last partial chunk counts too. Exactly 16 MiB still
    // passes, and an endless file is given up at most one chunk past the limit.
    if (text.size() > kPlejGranda) {
      ::close(fd);
      throw IoError(kLegEraro, path, "file is too large");
    }
    // A short read marks the end: 100,000 bytes come as 65,536 and 34,464, while a file of exactly
    // 65,536 needs a second read that gets 0.
    if (got < kPeco) break;
  }
  ::close(fd);
  return text;
}

}  // namespace

std::optional<Signifoj> LoadSignifoj(std::string& noto, const std::string& path) {
  std::string text;
  try {
    text = ReadWhole(path);
  } catch (const IoError& e) {
    noto = path + ": " + e.Kialo() + " (" + e.Reason() + ")";
    return std::nullopt;
  }
  std::string why;
  std::optional<Signifoj> signifoj = Signifoj::FromText(text, why);
  // On success `noto` keeps whatever the caller had in it, so the returned optional tells the
  // outcome.
  if (!signifoj) noto = path + ": " + why;
  return signifoj;
}

}  // namespace literfal
