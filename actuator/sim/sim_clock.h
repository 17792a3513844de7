#pragma once

#include <cstdint>

namespace tapdeck {

// Virtual time of the sim: nothing sleeps, sleeping and slow requests advance the clock.
struct SimClock {
  std::uint64_t now_us = 0;
  // Where the monotonic clock stands at virtual time 0, so tests see a non-zero clock.
  double start_ms = 5000.0;

  double milliseconds() const { return start_ms + static_cast<double>(now_us) / 1000.0; }
};

}  // namespace tapdeck
