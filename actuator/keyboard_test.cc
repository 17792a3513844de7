/*
 * Tests the keyboard commands on a simulated platform that records posted events, sleeps, output
 * and accessibility requests. Name lookup and shortcut parsing are checked through tables, and the
 * commands mostly through their command line. A recorded event shows its virtual time in
 * microseconds, the key code, the direction and the flags; sleeps advance that clock, so the
 * expected strings also fix the order and length of the pauses. Tests that loop over several
 * commands build a new platform for each run, so no record carries over to the next.
 */
#include "keyboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sim/sim_test_fixture.h"

namespace tapdeck {
namespace {

using Events = std::vector<std::string>;

TEST(ShortcutKeyCodeTest, LooksNamesUpExactly) {
  struct KeyCase {
    const char* name;
    std::optional<std::uint16_t> code;
  };
  // A has code 0, which must stay distinct from no code at all. The refused names are lower case,
  // a function key past F20, a modifier word, the empty name and a name with a trailing space.
  const KeyCase cases[] = {{"A", 0},
                           {"Z", 6},
                           {"0", 29},
                           {"9", 25},
                           {"ENTER", 36},
                           {"DELETE", 117},
                           {"BACKSPACE", 51},
                           {"ESC", 53},
                           {"PAGEDOWN", 121},
                           {"F1", 122},
                           {"F13", 105},
                           {"F20", 90},
                           {"a", std::nullopt},
                           {"enter", std::nullopt},
                           {"F21", std::nullopt},
                           {"META", std::nullopt},
                           {"", std::nullopt},
                           {"ENTER ", std::nullopt}};
  for (const KeyCase& c : cases) EXPECT_EQ(shortcut_key_code(c.name), c.code) << c.name;
}

// The flags are compared only for accepted texts, so the 0 in rejected rows has no effect.
struct ShortcutCase {
  std::string text;
  std::optional<std::uint16_t> code;  // nothing: rejected
  std::uint64_t flags;
};

class ReadShortcutTest : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(ReadShortcutTest, ParsesOrRejects) {
  const ShortcutCase& c = GetParam();
  const std::optional<Shortcut> shortcut = read_shortcut(c.text.c_str());
  // Stops the test on a mismatch, so the expected code below is read only when both sides hold a
  // value.
  ASSERT_EQ(shortcut.has_value(), c.code.has_value()) << c.text;
  if (shortcut) {
    EXPECT_EQ(shortcut->key_code, *c.code) << c.text;
    EXPECT_EQ(shortcut->flags, c.flags) << c.text;
  }
}

// 4 + 122 + 1 = 127 bytes, the longest text that is accepted. The rejected row built from it
// inserts one more plus sign and reaches 128.
const std::string k127 = "META" + std::string(122, '+') + "C";

// Expected flags are the modifier bits or-ed together: 0x100000 for META, 0x80000 for ALT, 0x40000
// for CTRL and 0x20000 for SHIFT make 0x1E0000. META+META+Z keeps 0x100000, as setting a bit twice
// changes nothing. "META C" has no plus sign, so it is a single piece that matches neither a
// modifier nor a key.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadShortcutTest,
    ::testing::Values(
        ShortcutCase{"META+C", 8, 0x100000}, ShortcutCase{"C+META", 8, 0x100000},
        ShortcutCase{"META+SHIFT+Z", 6, 0x120000}, ShortcutCase{"META+META+Z", 6, 0x100000},
        ShortcutCase{"CTRL+ALT+SHIFT+META+F20", 90, 0x1E0000}, ShortcutCase{"META++C", 8, 0x100000},
        ShortcutCase{"+META+C+", 8, 0x100000}, ShortcutCase{k127, 8, 0x100000},
        ShortcutCase{k127.substr(0, 4) + "+" + k127.substr(4), std::nullopt, 0},
        ShortcutCase{"", std::nullopt, 0}, ShortcutCase{"C", std::nullopt, 0},
        ShortcutCase{"META", std::nullopt, 0}, ShortcutCase{"META+C+V", std::nullopt, 0},
        ShortcutCase{"META+c", std::nullopt, 0}, ShortcutCase{"meta+C", std::nullopt, 0},
        ShortcutCase{"+++", std::nullopt, 0}, ShortcutCase{"META+CMD+C", std::nullopt, 0},
        ShortcutCase{"META C", std::nullopt, 0}));

class KeyboardTest : public SimActuatorTest {
 protected:
  // A focused text field inside a window, for the focused member.
  void focus_field() {
    // The placeholder is the text expected as the label of the focused field, and its quotes check
    // that the report escapes it.
    SimDesktop& desk = sim.desktop();
    const int app = desk.add_application("Mail");
    const int window = desk.add_window(app, "Inbox", Rect{{0, 0}, {400, 300}});
    const int field = desk.add(window, "AXTextField", "", Rect{{10, 10}, {100, 20}});
    desk.set_text(field, kAXPlaceholderValue, "Search \"all\"");
    desk.focus(app, window, field);
  }
};

TEST_F(KeyboardTest, PasteIsVWithThePlatformsPasteFlagsAndNoReportPause) {
  EXPECT_EQ(run({"paste"}), 0);
  EXPECT_EQ(posted(), (Events{"0 key 9 down flags 0x100000", "30000 key 9 up flags 0x100000"}));
  // The only sleep is the one between down and up; the 50000 that precedes a focus report must not
  // appear.
  EXPECT_EQ(sim.sleeps_us, (std::vector<std::uint32_t>{30000}));
  EXPECT_EQ(sim.output, "{\"action\":\"paste\",\"method\":\"paste\"}\n");

  // With Control as the paste modifier the key code stays 9 and only the flags change.
  SimActuatorPlatform control_paste;
  control_paste.sim_events.paste_modifier_flags = kEventFlagControl;
  EXPECT_EQ(run_paste(control_paste), 0);
  EXPECT_EQ(posted_on(control_paste),
            (Events{"0 key 9 down flags 0x40000", "30000 key 9 up flags 0x40000"}));
}

TEST_F(KeyboardTest, KeyLeavesFlagsUnsetAndReportsTheFocusAfterItsPause) {
  focus_field();
  EXPECT_EQ(run({"key", "ENTER"}), 0);
  // Unset flags differ from flags of zero: the key command passes a null pointer, so neither event
  // has its flags written.
  EXPECT_EQ(posted(), (Events{"0 key 36 down flags unset", "30000 key 36 up flags unset"}));
  // 30000 lies between down and up; 50000 follows the up event, before the focus is read.
  EXPECT_EQ(sim.sleeps_us, (std::vector<std::uint32_t>{30000, 50000}));
  EXPECT_EQ(sim.output,
            "{\"action\":\"key_press\",\"method\":\"key\",\"focused\":{\"role\":\"AXTextField\","
            "\"label\":\"Search \\\"all\\\"\"}}\n");
}

TEST_F(KeyboardTest, ShortcutSetsTheCollectedFlagsOnBothEvents) {
  // SHIFT comes first here, and the flags are still 0x20000 | 0x100000 = 0x120000. Nothing has
  // been focused on this desktop, so the member is null although the command succeeds.
  EXPECT_EQ(run({"shortcut", "SHIFT+META+Z"}), 0);
  EXPECT_EQ(posted(), (Events{"0 key 6 down flags 0x120000", "30000 key 6 up flags 0x120000"}));
  EXPECT_EQ(sim.sleeps_us, (std::vector<std::uint32_t>{30000, 50000}));
  EXPECT_EQ(sim.output, "{\"action\":\"shortcut\",\"method\":\"shortcut\",\"focused\":null}\n");
}

TEST_F(KeyboardTest, FailedEventCreationPostsNothingAndWritesNothing) {
  const std::vector<std::vector<const char*>> commands = {
      {"paste"}, {"key", "TAB"}, {"shortcut", "CTRL+TAB"}};
  for (const auto& command : commands) {
    // Each command creates two events, the down and then the up. Failing the second shows that a
    // down event already created is released without being posted.
    for (int failing = 1; failing <= 2; ++failing) {
      SimActuatorPlatform local;
      local.sim_events.fail_creation_at = failing;
      std::vector<const char*> argv = {"tapdeck"};
      argv.insert(argv.end(), command.begin(), command.end());
      argv.push_back(nullptr);
      // The closing null is left out of the count, as with the arguments of main.
      EXPECT_EQ(run_tapdeck(static_cast<int>(argv.size()) - 1, argv.data(), local), 1);
      EXPECT_TRUE(local.sim_events.posted.empty()) << command[0] << " " << failing;
      // Joining the two texts checks at once that neither the output nor the error stream received
      // anything.
      EXPECT_EQ(local.output + local.error, "");
      EXPECT_EQ(local.live_references(), 0);
      EXPECT_EQ(local.reference_errors(), 0);
    }
  }
}

// Each request costs virtual time, so the posted events' times show what came first.
TEST_F(KeyboardTest, TheServiceWatchesBeforeTheKeyAndWaitsAfterItsPauseBeforeTheFocusIsRead) {
  const std::vector<std::vector<const char*>> commands = {{"key", "ENTER"}, {"shortcut", "CTRL+Z"}};
  for (const auto& command : commands) {
    SimActuatorPlatform local;
    // One request costs 1000 us, and the watch alone may precede the key, so the down event must
    // be stamped 1000. A wait or a focus read moved ahead of the key would push it to 2000 or
    // later.
    local.sim_accessibility.request_cost_us = 1000;
    std::vector<const char*> argv = {"tapdeck"};
    argv.insert(argv.end(), command.begin(), command.end());
    argv.push_back(nullptr);
    EXPECT_EQ(run_tapdeck(static_cast<int>(argv.size()) - 1, argv.data(), local), 0);
    const Events events = posted_on(local);
    // A wrong count stops the test here, because the first event is indexed next.
    ASSERT_EQ(events.size(), 2u) << command[0];
    EXPECT_TRUE(events[0].starts_with("1000 key")) << events[0];
    EXPECT_EQ(local.sim_accessibility.requests_on(SimDesktop::kSystemWide),
              (std::vector<std::string>{"watch-input-effects", "wait-for-input-effects",
                                        std::string(kAXFocusedUIElement)}))
        << command[0];
    EXPECT_EQ(local.live_references(), 0);
  }
}

TEST_F(KeyboardTest, NothingIsAwaitedWhenTheKeyCannotBePosted) {
  // The down event already fails, after the watch was requested. The request list must therefore
  // end with the watch, without the wait or the focus read.
  sim.sim_events.fail_creation_at = 1;
  EXPECT_EQ(run({"key", "TAB"}), 1);
  EXPECT_EQ(sim.sim_accessibility.requests_on(SimDesktop::kSystemWide),
            (std::vector<std::string>{"watch-input-effects"}));
  EXPECT_EQ(sim.live_references(), 0);
}

TEST_F(KeyboardTest, FocusedMemberIsNullWhenTheServiceOrTheFocusIsMissing) {
  // A field does have the focus, so the nulls below come from the failures and not from an empty
  // desktop.
  focus_field();
  // The first report cannot get the system-wide element at all. That failure is then switched off,
  // so that the second report gets the element but fails to read the focus from it.
  sim.sim_accessibility.fail_system_wide = true;
  write_keyboard_result(sim, "key_press", "key");
  sim.sim_accessibility.fail_system_wide = false;
  sim.sim_accessibility.failing_attributes.insert(std::string(kAXFocusedUIElement));
  write_keyboard_result(sim, "shortcut", "shortcut");
  EXPECT_EQ(sim.output,
            "{\"action\":\"key_press\",\"method\":\"key\",\"focused\":null}\n"
            "{\"action\":\"shortcut\",\"method\":\"shortcut\",\"focused\":null}\n");
}

}  // namespace
}  // namespace tapdeck
