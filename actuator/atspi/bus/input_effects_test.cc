/*
 * Checks the rule that ends the wait for an application's events, using fixed times and no bus.
 */
#include "atspi/bus/input_effects.h"

#include <gtest/gtest.h>

namespace tapdeck::atspi {
namespace {

struct SettledCase {
  const char* what;
  std::optional<double> last_event_ms;
  double now_ms;
  bool settled;
};

// Deadline at 300 ms.
const SettledCase kSettledCases[] = {
    {"nothing yet", std::nullopt, 120, false},
    {"nothing until the deadline", std::nullopt, 300, true},
    {"an event just now: more may follow", 100, 110, false},
    {"quiet after the event", 100, 100 + kInputEffectsQuietMs, true},
    {"events still coming at the deadline", 295, 300, true},
};

TEST(InputEffectsSettledTest, EndsAfterTheBurstOrAtTheDeadline) {
  for (const SettledCase& c : kSettledCases) {
    // An event at 100 leaves 10 ms of quiet at 110, too short, and exactly 20 ms at 120, enough;
    // at 300 the deadline alone decides.
    EXPECT_EQ(input_effects_settled(c.last_event_ms, c.now_ms, 300), c.settled) << c.what;
  }
}

}  // namespace
}  // namespace tapdeck::atspi
