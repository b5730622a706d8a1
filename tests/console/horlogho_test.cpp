// SPDX-License-Identifier: GPL-2.0-or-later
// The game loop's tick rule and its sleep until the next tick (console/horlogho).
#include "horlogho.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace literfal {
namespace {

struct TickCase {
  std::int32_t now, last;
  std::int16_t interval;
  bool tick;
  std::int32_t lastAfter;
};

TEST(TickRule, StrictlyMoreThanIntervalDivTen) {
  const std::vector<TickCase> table = {
      {51, 0, 500, true, 51},      // the first pass of a game ticks at once
      {50, 0, 500, false, 0},      // but not in the first half second after midnight
      {151, 100, 500, true, 151},  // 51 hundredths at the start
      {150, 100, 500, false, 100},
      {106, 100, 50, true, 106},  // 6 hundredths at the fastest
      {105, 100, 50, false, 100},
      {110, 100, 99, true, 110},  // interval div 10 is an integer division
      {109, 100, 99, false, 100},
      {20, 8639990, 500, false, 20},  // the day turned: no tick, last := now
  };
  for (const TickCase& c : table) {
    std::int32_t last = c.last;
    EXPECT_EQ(TikoVenis(c.now, last, c.interval), c.tick) << c.now << " " << c.last;
    EXPECT_EQ(last, c.lastAfter) << c.now << " " << c.last;
  }
}

TEST(TickRule, SleepLastsUntilTheDueHundredth) {
  // last 100, interval 500: due in hundredth 151, which begins at 1,510,000 microseconds.
  EXPECT_EQ(AtendoMs(1000000, 100, 500), 510);
  EXPECT_EQ(AtendoMs(1505001, 100, 500), 5);
  EXPECT_EQ(AtendoMs(1510000, 100, 500), 0);
  EXPECT_EQ(AtendoMs(2000000, 100, 500), 0);
  EXPECT_EQ(AtendoMs(0, 8639990, 500, 1000), 1000);  // capped: the clock may jump
  // The tick rule agrees: at the due time a tick fires, a microsecond earlier none.
  std::int32_t last = 100;
  EXPECT_FALSE(TikoVenis(1509999 / 10000, last, 500));
  EXPECT_TRUE(TikoVenis(1510000 / 10000, last, 500));
}

}  // namespace
}  // namespace literfal
