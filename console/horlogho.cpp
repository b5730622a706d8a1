// SPDX-License-Identifier: GPL-2.0-or-later
#include "horlogho.h"

#include <ctime>

namespace literfal {

Tempo Nun() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  const std::int64_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  const std::int64_t micro = seconds * 1000000 + ts.tv_nsec / 1000;
  return {static_cast<std::int32_t>(micro / 10000), micro};
}

bool TikoVenis(std::int32_t now, std::int32_t& last, std::int16_t interval) {
  // An interval of 500 divides to 50, so the tick comes at a difference of 51; late ticks are not
  // made up, since last becomes now.
  if (now - last > interval / 10) {
    last = now;
    return true;
  }
  // After midnight the negative difference would otherwise hold back ticks for up to a day.
  if (last > now) last = now;
  return false;
}

int AtendoMs(std::int64_t microseconds, std::int32_t last, std::int16_t interval, int plej) {
  // The first hundredth in which now - last exceeds interval div 10.
  const std::int64_t due = (static_cast<std::int64_t>(last) + interval / 10 + 1) * 10000;
  const std::int64_t wait = due - microseconds;
  if (wait <= 0) return 0;
  // Rounds up so that the sleep does not end before the due time: 500 microseconds left give 1 ms.
  const std::int64_t ms = (wait + 999) / 1000;
  return ms > plej ? plej : static_cast<int>(ms);
}

}  // namespace literfal
