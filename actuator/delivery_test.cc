// A display server that dies or stops answering mid-action: the event that
// cannot be delivered stops the action like one that cannot be created, so
// no result line claims an action that did not reach the desktop.

#include <string>
#include <vector>

#include "sim/sim_test_fixture.h"

namespace tapdeck {
namespace {

using DeliveryTest = SimActuatorTest;

TEST_F(DeliveryTest, EveryEventThatCannotBeDeliveredFailsTheCommandAndWritesNothing) {
  struct Command {
    std::vector<const char*> argv;
    int posts;  // events the command posts when every one is delivered
  };
  const Command commands[] = {
      {{"paste"}, 2},
      {{"key", "TAB"}, 2},
      {{"shortcut", "CTRL+TAB"}, 2},
      {{"click", "1", "2"}, 3},
      {{"scroll", "1", "2", "-120"}, 2},
      {{"smart-click", "1", "2", "OK"}, 3},
      {{"smart-double-click", "1", "2", "OK"}, 5},
      {{"smart-move", "1", "2", "OK"}, 1},
  };
  for (const Command& command : commands) {
    for (int failing = 1; failing <= command.posts; ++failing) {
      SimActuatorPlatform local;
      local.sim_events.fail_posts_from = failing;
      std::vector<const char*> argv = {"tapdeck"};
      argv.insert(argv.end(), command.argv.begin(), command.argv.end());
      argv.push_back(nullptr);
      const std::string name = std::string(command.argv[0]) + " post " + std::to_string(failing);
      EXPECT_EQ(run_tapdeck(static_cast<int>(argv.size()) - 1, argv.data(), local), 1) << name;
      EXPECT_EQ(local.sim_events.posted.size(), static_cast<std::size_t>(failing - 1)) << name;
      EXPECT_EQ(local.sim_events.post_calls, failing) << name << ": nothing after the failure";
      EXPECT_EQ(local.output + local.error, "") << name;
      EXPECT_EQ(local.live_references(), 0) << name;
      EXPECT_EQ(local.reference_errors(), 0) << name;
    }
  }
}

// An input system that takes events in bursts confirms them once, after
// the action's last event and before its line; one that did not take them
// fails the command.
TEST_F(DeliveryTest, TheLineFollowsOneConfirmationAfterTheLastEvent) {
  struct Command {
    std::vector<const char*> argv;
    int posts;
  };
  const Command commands[] = {
      {{"paste"}, 2},
      {{"key", "TAB"}, 2},
      {{"click", "1", "2"}, 3},
      {{"scroll", "1", "2", "-120"}, 2},
      {{"smart-double-click", "1", "2", "OK"}, 5},
      {{"smart-move", "1", "2", "OK"}, 1},
  };
  for (const Command& command : commands) {
    for (const bool refused : {false, true}) {
      SimActuatorPlatform local;
      local.sim_events.refuse_confirmation = refused;
      std::vector<const char*> argv = {"tapdeck"};
      argv.insert(argv.end(), command.argv.begin(), command.argv.end());
      argv.push_back(nullptr);
      const std::string name = std::string(command.argv[0]) + (refused ? " refused" : "");
      EXPECT_EQ(run_tapdeck(static_cast<int>(argv.size()) - 1, argv.data(), local), refused)
          << name;
      EXPECT_EQ(local.sim_events.confirmed_after, std::vector<int>{command.posts}) << name;
      EXPECT_EQ(local.output.empty(), refused) << name;
      EXPECT_EQ(local.error, "") << name;
      EXPECT_EQ(local.live_references(), 0) << name;
    }
  }
}

}  // namespace
}  // namespace tapdeck
