/*
 * Drives the pointer actions on a simulated platform and compares the recorded events, their times
 * and the written output with fixed expectations. The looped cases each build a platform of their
 * own, so the clock, the event list and the creation count start afresh. Failures are injected by
 * the number of the event creation that should fail. Live references are checked after these runs,
 * which catches an event that is kept on an early return.
 */
#include "pointer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "sim/sim_test_fixture.h"

namespace tapdeck {
namespace {

using Events = std::vector<std::string>;

class PointerTest : public SimActuatorTest {};

TEST_F(PointerTest, EachKindPostsItsSequenceWithItsPauses) {
  struct KindCase {
    pointer_kind kind;
    Events events;
  };
  // The leading number is the event's time in microseconds, so it shows the pauses added up: 30000
  // after the move, 35000 more to the up at 65000, 70000 more to the second down at 135000, and
  // 35000 more to 170000.
  const KindCase cases[] = {
      {POINTER_CLICK,
       {"0 move 5.500,6.000", "30000 down 5.500,6.000 click 1", "65000 up 5.500,6.000 click 1"}},
      {POINTER_DOUBLE_CLICK,
       {"0 move 5.500,6.000", "30000 down 5.500,6.000 click 1", "65000 up 5.500,6.000 click 1",
        "135000 down 5.500,6.000 click 2", "170000 up 5.500,6.000 click 2"}},
      {POINTER_MOVE, {"0 move 5.500,6.000"}},
      {POINTER_LOCATE, {}},
      {POINTER_RIGHT_CLICK,
       {"0 move 5.500,6.000", "30000 right-down 5.500,6.000 click 1",
        "65000 right-up 5.500,6.000 click 1"}},
  };
  for (const KindCase& c : cases) {
    SimActuatorPlatform local;
    EXPECT_EQ(perform_pointer(local, c.kind, 5.5, 6.0), 0) << c.kind;
    EXPECT_EQ(posted_on(local), c.events) << c.kind;
    EXPECT_EQ(local.live_references(), 0);
  }
}

TEST_F(PointerTest, FailedCreationStopsTheSequenceAndKeepsWhatWasPosted) {
  // Double click creates five events; fail each one in turn.
  for (int failing = 1; failing <= 5; ++failing) {
    SimActuatorPlatform local;
    // Creations count from 1. With 3, the move and the first down are posted and the first up
    // fails, which leaves two events, or `failing - 1`.
    local.sim_events.fail_creation_at = failing;
    EXPECT_EQ(perform_pointer(local, POINTER_DOUBLE_CLICK, 1, 2), 1) << failing;
    EXPECT_EQ(local.sim_events.posted.size(), static_cast<std::size_t>(failing - 1)) << failing;
    EXPECT_EQ(local.live_references(), 0) << failing;
    EXPECT_EQ(local.reference_errors(), 0) << failing;
  }
  sim.sim_events.fail_creation_at = 1;
  EXPECT_EQ(perform_pointer(sim, POINTER_MOVE, 1, 2), 1);
  EXPECT_EQ(perform_pointer(sim, POINTER_LOCATE, 1, 2), 0) << "locate creates nothing";
}

TEST_F(PointerTest, ScrollRoundsTheWheelDeltaButReportsTheOperand) {
  struct ScrollCase {
    double delta;
    std::int32_t wheel;
    const char* reported;
  };
  // Each row pairs the delta sent to the wheel with the text on the result line, since the two are
  // rounded separately. An infinite delta is clamped for the wheel, but JSON has no number for it,
  // so the line says null.
  const ScrollCase cases[] = {
      {2.5, 3, "2"},  // llround goes away from zero, printf to even
      {-2.5, -3, "-2"},
      {0.3, 0, "0"},  // passes the zero test, posts a zero delta
      {-120.4, -120, "-120"},
      {3e9, std::numeric_limits<std::int32_t>::max(), "3000000000"},  // never wraps around
      {-3e9, std::numeric_limits<std::int32_t>::min(), "-3000000000"},
      {INFINITY, std::numeric_limits<std::int32_t>::max(), "null"},
      {NAN, 0, "null"},
  };
  for (const ScrollCase& c : cases) {
    SimActuatorPlatform local;
    EXPECT_EQ(scroll_at(local, 10, 20, c.delta), 0);
    // An ASSERT, because the checks below index both events and must not run when one is absent.
    ASSERT_EQ(local.sim_events.posted.size(), 2u);
    EXPECT_EQ(local.sim_events.posted[0].mouse_type, MouseEventType::mouse_moved);
    EXPECT_EQ(local.sim_events.posted[1].kind, SimEventKind::scroll);
    EXPECT_EQ(local.sim_events.posted[1].scroll_delta, c.wheel) << c.delta;
    EXPECT_EQ(local.sim_events.posted[1].time_us, 30000u);
    EXPECT_EQ(local.output, std::string("{\"action\":\"scroll\",\"method\":\"scroll\",\"x\":10.00,"
                                        "\"y\":20.00,\"deltaY\":") +
                                c.reported + "}\n");
    EXPECT_EQ(local.live_references(), 0);
  }
}

TEST_F(PointerTest, ScrollWhoseEventFailsWritesNothing) {
  // Creation 1 is the move and creation 2 the wheel event. In the second round the move has been
  // posted, yet still no line may appear, because a line would report a scroll that did not
  // happen.
  for (int failing = 1; failing <= 2; ++failing) {
    SimActuatorPlatform local;
    local.sim_events.fail_creation_at = failing;
    EXPECT_EQ(scroll_at(local, 1, 2, 3), 1);
    EXPECT_EQ(local.output, "");
    EXPECT_EQ(local.sim_events.posted.size(), static_cast<std::size_t>(failing - 1));
    EXPECT_EQ(local.live_references(), 0);
  }
}

}  // namespace
}  // namespace tapdeck
