// SPDX-License-Identifier: GPL-2.0-or-later
#include "rikordo.h"

#include <algorithm>

namespace literfal {

// Decides at the first differing byte; without the casts, codes from 128 up could compare as
// negative. Otherwise length decides: "AB" against "ABC" gives -1.
int CompareWords(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace literfal
