/*
 * Checks the drag first as plain geometry and then as posted events. The path tests call drag_path
 * alone and look at the number, spacing and end of its points. The fixture tests run whole drags
 * on the simulator, where event times reveal the pauses, and make each creation in turn fail to
 * see which release follows.
 */
#include "drag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim/sim_test_fixture.h"

namespace tapdeck {
namespace {

using Events = std::vector<std::string>;

double distance(Point a, Point b) {
  return std::hypot(b.x - a.x, b.y - a.y);
}

TEST(DragPathTest, FirstStepPassesTheToolkitsThresholdsThenEvenStepsEndOnTheTarget) {
  struct PathCase {
    Point from, to;
    std::size_t points;
  };
  // In the third case 2828 pixels would need 118 steps and are held at 40. In the last, 424 pixels
  // leave 408 after the first step, and 408.3 / 24 is just above 17, so 18 steps.
  const PathCase cases[] = {
      {{100, 100}, {300, 100}, 1 + 8},   // 184 px after the first step: 8 steps of 23
      {{100, 100}, {140, 130}, 1 + 6},   // short: still the fewest steps
      {{0, 0}, {2000, 2000}, 1 + 40},    // long: the most steps
      {{500, 400}, {200, 100}, 1 + 18},  // backwards and diagonal
  };
  for (const PathCase& c : cases) {
    const std::vector<Point> path = drag_path(c.from, c.to);
    ASSERT_EQ(path.size(), c.points) << c.to.x;
    EXPECT_NEAR(distance(c.from, path[0]), kDragStartStep, 1e-9);
    EXPECT_GT(distance(c.from, path[0]), 10) << "past Qt's start distance, GTK's is 8";
    EXPECT_EQ(path.back().x, c.to.x);
    EXPECT_EQ(path.back().y, c.to.y);
    for (std::size_t i = 1; i < path.size(); ++i) {
      EXPECT_LT(distance(path[i], c.to), distance(path[i - 1], c.to)) << "always nearer";
      // At the cap of 40 the steps outgrow kDragStep, about 70 pixels each in the long case, so
      // the bound is checked only below it.
      if (c.points < 1 + kMaxDragSteps) {
        EXPECT_LE(distance(path[i - 1], path[i]), kDragStep);
      }
    }
  }
}

TEST(DragPathTest, ANearOrUnreadableTargetIsOneMotion) {
  // The first target is about 9.4 pixels away, less than the first step of 16; the second is the
  // start itself.
  for (const Point to : {Point{105, 108}, Point{100, 100}, Point{NAN, 100}, Point{INFINITY, 0}}) {
    const std::vector<Point> path = drag_path({100, 100}, to);
    ASSERT_EQ(path.size(), 1u);
  }
}

class DragTest : public SimActuatorTest {};

TEST_F(DragTest, PressesMovesWithPausesAndReleasesOverTheTarget) {
  EXPECT_EQ(run({"drag", "10", "20", "10", "100"}), 0);
  const Events events = posted();
  // A move, the press, 1 + 6 motions 16 ms apart, and the release after its pause.
  ASSERT_EQ(events.size(), 10u);
  EXPECT_EQ(events[0], "0 move 10.000,20.000");
  EXPECT_EQ(events[1], "30000 down 10.000,20.000 click 1");
  // 60000 after the press, and 16 pixels from y 20 towards y 100.
  EXPECT_EQ(events[2], "90000 drag 10.000,36.000");
  EXPECT_EQ(events[8], "186000 drag 10.000,100.000");
  // The last motion's own pause of 16000 and the 80000 before the drop: 186000 + 96000.
  EXPECT_EQ(events[9], "282000 up 10.000,100.000");
  EXPECT_EQ(sim.sim_events.confirmed_after, (std::vector<int>{10}));
  EXPECT_EQ(sim.output,
            "{\"action\":\"drag\",\"method\":\"coordinate\",\"x\":10.00,\"y\":20.00,"
            "\"toX\":10.00,\"toY\":100.00}\n");
}

// Whatever fails after the press, the button comes up where it went down.
TEST_F(DragTest, AFailureAfterThePressReleasesTheButtonWhereItWentDown) {
  // The events: move, release-at-start, release-at-target, press, 7 motions.
  for (int failing = 1; failing <= 11; ++failing) {
    SimActuatorPlatform local;
    local.sim_events.fail_creation_at = failing;
    EXPECT_EQ(drag_between(local, {10, 20}, {10, 100}), 1) << failing;
    const Events events = posted_on(local);
    // Creations 1 to 4 come before the press is posted, so a failure there leaves at most the
    // first move. From 5 on the press is out, and the last event must be the release at the start.
    if (failing > 4) {
      ASSERT_FALSE(events.empty());
      EXPECT_TRUE(events.back().ends_with("up 10.000,20.000")) << failing << events.back();
    } else {
      EXPECT_LE(events.size(), 1u) << "nothing pressed" << failing;
    }
    EXPECT_EQ(local.output, "");
    EXPECT_EQ(local.live_references(), 0);
    EXPECT_EQ(local.reference_errors(), 0);
  }
  // The display goes away after the press: the release is still tried.
  sim.sim_events.fail_posts_from = 3;
  EXPECT_EQ(run({"drag", "10", "20", "10", "100"}), 1);
  // The move, the press, the first motion that fails and the attempted release make four calls.
  EXPECT_EQ(sim.sim_events.post_calls, 4);
  EXPECT_EQ(sim.output, "");
}

TEST_F(DragTest, RejectsUnreadableCoordinatesAndOtherOperandCounts) {
  EXPECT_EQ(run({"drag", "1", "2", "3", "x"}), 2);
  EXPECT_EQ(sim.error, "invalid coordinates\n");
  // Three operands do not match the drag row, so this is refused in the lookup and no coordinate
  // is read.
  EXPECT_EQ(run({"drag", "1", "2", "3"}), 2);
  EXPECT_TRUE(sim.sim_events.posted.empty());
}

}  // namespace
}  // namespace tapdeck
