// SPDX-License-Identifier: GPL-2.0-or-later
// The game loop's clock: the local time of day in hundredths of a second since midnight,
// the clock as the program is handed it (the system's, or a test's), and the tick rule
// that compares it with the time of the last tick.
#pragma once

#include <cstdint>

namespace literfal {

// Local time of day, read once: hundredths since midnight and, for the wait until the
// next tick, microseconds since midnight.
struct Tempo {
  std::int32_t centonoj;
  std::int64_t mikrosekundoj;
};
Tempo Nun();

// The clock the game loop reads.
class Horlogho {
 public:
  virtual ~Horlogho() = default;
  virtual Tempo Nun() = 0;
};

// The system's clock: Nun() above.
class SistemaHorlogho final : public Horlogho {
 public:
  Tempo Nun() override { return literfal::Nun(); }
};

// The tick test of each pass of the game loop: true when a tick is due (strictly more than
// interval div 10 hundredths since the last one), which then becomes the last; when the
// day has turned since the last tick, the last becomes now without a tick.
bool TikoVenis(std::int32_t now, std::int32_t& last, std::int16_t interval);

// Milliseconds to sleep from `microseconds` (since midnight) until the next tick is due,
// at least 0 and at most `plej` so that a changed clock is noticed soon.
int AtendoMs(std::int64_t microseconds, std::int32_t last, std::int16_t interval, int plej = 1000);

}  // namespace literfal
