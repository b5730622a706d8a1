// SPDX-License-Identifier: GPL-2.0-or-later
// Shared by the fuzz targets: one scratch folder per process (in memory when /dev/shm is
// there, since the targets write files for every input) and a check that aborts, so
// that libFuzzer keeps the input that broke a promise.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "test_support.h"

namespace literfal::fuzz {

inline const std::filesystem::path& ScratchDir() {
  const bool inMemory =
      std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm");
  // Removed with all it holds by its TempDir when the fuzzer ends normally.
  static const testing::TempDir dir(inMemory ? std::filesystem::path("/dev/shm")
                                             : std::filesystem::temp_directory_path());
  return dir.path();
}

// Writes a scratch file; a failure aborts (an exception from testing::WriteFile).
inline std::string WriteScratch(const char* name, std::string_view bytes) {
  const std::string path = (ScratchDir() / name).string();
  testing::WriteFile(path, bytes);
  return path;
}

using testing::ReadFile;

#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

}  // namespace literfal::fuzz
