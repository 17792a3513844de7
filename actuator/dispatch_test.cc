/*
 * Checks command lines from the raw words to exit status, output, error text and posted events on
 * a simulated platform, and the number conversion on its own. One parameterised test runs a table
 * of whole command lines, each on a fixture of its own. The single tests after it look at what the
 * table cannot show, such as event coordinates, their timing and what remains when an event fails
 * halfway. A second table feeds read_coordinate directly, where an untouched output can be seen as
 * well.
 */
#include "dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim/sim_test_fixture.h"

namespace tapdeck {
namespace {

// A second copy of the text, since the constant in dispatch.cc has internal linkage and cannot be
// reached from here. A changed usage message must be changed in both places.
const std::string kUsage =
    "usage: tapdeck smart-click <x> <y> <target> | smart-double-click <x> <y> <target> | "
    "smart-move <x> <y> <target> | smart-locate <x> <y> <target> | elements <x> <y> | "
    "smart-right-click <x> <y> <target> | click <x> <y> | right-click <x> <y> | "
    "drag <x1> <y1> <x2> <y2> | scroll <x> <y> <deltaY> | paste | key <key> | "
    "shortcut <keys> | type <text>\n";

// Takes the coordinates as they should be printed, so that a case states the rounding or the null
// it expects: "12.00" for the operand 12, "null" for nan.
std::string click_line(const std::string& x, const std::string& y) {
  return "{\"action\":\"click\",\"method\":\"coordinate\",\"matched\":false,\"x\":" + x +
         ",\"y\":" + y + ",\"hit\":null}\n";
}

struct CommandCase {
  // The words after the program name, with the command word first; empty for a bare call.
  std::vector<const char*> operands;
  int status;
  std::string out;
  std::string err;
};

// GoogleTest builds a new fixture object for each row, so no case has to clear the output or
// events of the one before.
class CommandLineTest : public SimActuatorTest,
                        public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandLineTest, StatusAndStreams) {
  const CommandCase& c = GetParam();
  std::vector<const char*> argv = {"tapdeck"};
  argv.insert(argv.end(), c.operands.begin(), c.operands.end());
  // Counted before the null pointer is added: as in main, argv[argc] is the terminator and not an
  // operand.
  const int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);
  EXPECT_EQ(run_tapdeck(argc, argv.data(), sim), c.status);
  // Both streams are compared in full on each row, so a success also has to leave the error text
  // empty and a rejection the output.
  EXPECT_EQ(sim.output, c.out);
  EXPECT_EQ(sim.error, c.err);
  // This fits the table because its failing rows all expect status 2. A command that ends with 1
  // may already have posted events, as ClickWhoseEventFailsWritesNothingAndExitsOne shows.
  if (c.status != 0) {
    EXPECT_TRUE(sim.sim_events.posted.empty()) << "nothing may be posted when rejected";
  }
}

// Rows that expect the usage text fail the lookup by word or count; the other rejected rows match
// a command and are refused by it. For example, click with one operand has an argc of 3 where its
// row needs 4, while click with "abc" has the right count and fails in the conversion. Accepted
// numbers appear with two decimals: 0x10 gives 16.00 and -2.5e1 gives -25.00.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandLineTest,
    ::testing::Values(
        CommandCase{{}, 2, "", kUsage},
        CommandCase{{"click", "1", "2", "3", "4", "5"}, 2, "", kUsage},
        // Each word is valid only with its own operand count; surplus operands are an error.
        CommandCase{{"click", "1", "2", "3"}, 2, "", kUsage},
        CommandCase{{"click", "5"}, 2, "", kUsage},
        CommandCase{{"scroll", "1", "2"}, 2, "", kUsage},
        CommandCase{{"paste", "now"}, 2, "", kUsage}, CommandCase{{"key"}, 2, "", kUsage},
        CommandCase{{"shortcut", "META+C", "x"}, 2, "", kUsage},
        CommandCase{{"CLICK", "1", "2"}, 2, "", kUsage},
        CommandCase{{"smart-press", "1", "2", "OK"}, 2, "", kUsage},
        CommandCase{{"smart", "1", "2", "OK"}, 2, "", kUsage}, CommandCase{{"type"}, 2, "", kUsage},
        CommandCase{{"type", "a", "b"}, 2, "", kUsage},
        CommandCase{{"right-click", "1"}, 2, "", kUsage},
        CommandCase{{"drag", "1", "2", "3", "4", "5"}, 2, "", kUsage},
        // Coordinates.
        CommandCase{{"click", "12.5", "abc"}, 2, "", "invalid coordinates\n"},
        CommandCase{{"click", "12 ", "3"}, 2, "", "invalid coordinates\n"},
        CommandCase{{"click", "1e999", "3"}, 2, "", "invalid coordinates\n"},
        CommandCase{{"click", " 12", "3"}, 0, click_line("12.00", "3.00"), ""},
        CommandCase{{"click", "", "3"}, 0, click_line("0.00", "3.00"), ""},
        CommandCase{{"click", "0x10", "-2.5e1"}, 0, click_line("16.00", "-25.00"), ""},
        CommandCase{{"click", "100.004", "7.005"}, 0, click_line("100.00", "7.00"), ""},
        // Not-a-number and infinities pass the conversion; JSON has no form for them.
        CommandCase{{"click", "nan", "INF"}, 0, click_line("null", "null"), ""},
        CommandCase{{"smart-click", "abc", "1", "OK"}, 2, "", "invalid coordinates\n"},
        CommandCase{{"right-click", "1", "y"}, 2, "", "invalid coordinates\n"},
        CommandCase{{"right-click", "0x10", "-2.5e1"},
                    0,
                    "{\"action\":\"right_click\",\"method\":\"coordinate\",\"matched\":false,"
                    "\"x\":16.00,\"y\":-25.00,\"hit\":null}\n",
                    ""},
        CommandCase{{"drag", "1", "2", "1e999", "4"}, 2, "", "invalid coordinates\n"},
        CommandCase{{"drag", "1", "2", "3", "nan"},
                    0,
                    "{\"action\":\"drag\",\"method\":\"coordinate\",\"x\":1.00,\"y\":2.00,"
                    "\"toX\":3.00,\"toY\":null}\n",
                    ""},
        CommandCase{{"type", ""}, 2, "", "invalid text: empty\n"},
        CommandCase{{"type", "\xff"}, 2, "", "invalid text: not UTF-8\n"},
        CommandCase{{"type", "Grüße, 你好"},
                    0,
                    "{\"action\":\"type\",\"method\":\"type\",\"focused\":null}\n",
                    ""},
        CommandCase{{"smart-locate", "1", "x", ""}, 2, "", "invalid coordinates\n"},
        CommandCase{{"elements", "1", "x"}, 2, "", "invalid coordinates\n"},
        CommandCase{{"elements", "1"}, 2, "", kUsage},
        CommandCase{{"elements", "1", "2", "OK"}, 2, "", kUsage},
        // Scroll.
        CommandCase{{"scroll", "1", "2", "0"}, 2, "", "invalid scroll arguments\n"},
        CommandCase{{"scroll", "1", "2", "-0"}, 2, "", "invalid scroll arguments\n"},
        CommandCase{{"scroll", "1", "2", "0x0p3"}, 2, "", "invalid scroll arguments\n"},
        CommandCase{{"scroll", "a", "2", "3"}, 2, "", "invalid scroll arguments\n"},
        CommandCase{{"scroll", "1", "2", "3 "}, 2, "", "invalid scroll arguments\n"},
        CommandCase{{"scroll", "1", "2", "-120"},
                    0,
                    "{\"action\":\"scroll\",\"method\":\"scroll\",\"x\":1.00,\"y\":2.00,"
                    "\"deltaY\":-120}\n",
                    ""},
        CommandCase{{"scroll", "1", "2", "nan"},
                    0,
                    "{\"action\":\"scroll\",\"method\":\"scroll\",\"x\":1.00,\"y\":2.00,"
                    "\"deltaY\":null}\n",
                    ""},
        // Keyboard rejections are silent.
        CommandCase{{"key", "enter"}, 2, "", ""}, CommandCase{{"key", "META"}, 2, "", ""},
        CommandCase{{"key", "F21"}, 2, "", ""}, CommandCase{{"shortcut", "C"}, 2, "", ""},
        CommandCase{{"paste"}, 0, "{\"action\":\"paste\",\"method\":\"paste\"}\n", ""},
        CommandCase{{"key", "ENTER"},
                    0,
                    "{\"action\":\"key_press\",\"method\":\"key\",\"focused\":null}\n",
                    ""},
        CommandCase{{"shortcut", "CTRL+A"},
                    0,
                    "{\"action\":\"shortcut\",\"method\":\"shortcut\",\"focused\":null}\n",
                    ""}));

// The leading number of each event is the simulated time in microseconds: the button goes down
// 30000 after the move and comes up 35000 later. The events carry 100.004 and 7.005, although the
// result line for the same operands shows 100.00 and 7.00.
TEST_F(SimActuatorTest, ClickPostsTheOperandsUnrounded) {
  EXPECT_EQ(run({"click", "100.004", "7.005"}), 0);
  EXPECT_EQ(posted(),
            (std::vector<std::string>{"0 move 100.004,7.005", "30000 down 100.004,7.005 click 1",
                                      "65000 up 100.004,7.005 click 1"}));
}

TEST_F(SimActuatorTest, RightClickPressesTheRightButtonWithTheClicksPauses) {
  EXPECT_EQ(run({"right-click", "100.004", "7.005"}), 0);
  EXPECT_EQ(posted(), (std::vector<std::string>{"0 move 100.004,7.005",
                                                "30000 right-down 100.004,7.005 click 1",
                                                "65000 right-up 100.004,7.005 click 1"}));
  // One entry means one confirmation, and its value says that three events had been posted by
  // then.
  EXPECT_EQ(sim.sim_events.confirmed_after, (std::vector<int>{3}));
}

TEST_F(SimActuatorTest, ClickWhoseEventFailsWritesNothingAndExitsOne) {
  // Creations are counted from 1, so the first two events are created and posted and the third
  // fails. Status 1 therefore does not mean that the desktop was left untouched.
  sim.sim_events.fail_creation_at = 3;
  EXPECT_EQ(run({"click", "1", "2"}), 1);
  EXPECT_EQ(sim.output, "");
  EXPECT_EQ(sim.error, "");
  EXPECT_EQ(sim.sim_events.posted.size(), 2u) << "events already posted stay posted";
}

TEST_F(SimActuatorTest, SmartCommandsHandTheirKindActionAndPause) {
  // With no Accessibility service every smart word takes the coordinate fallback, which
  // shows the action name and the pointer kind; the pause belongs to the searched path.
  sim.sim_accessibility.fail_system_wide = true;
  struct Smart {
    // The word and the reported name are spelled differently, so both are needed:
    // smart-double-click reports double_click.
    const char* word;
    const char* action;
    // A move, then a down and an up for each click: 3 events for a single click, 5 for a double
    // one and 1 for the bare move. Locating posts none.
    std::size_t events;
  };
  for (const Smart& smart :
       {Smart{"smart-click", "click", 3}, Smart{"smart-double-click", "double_click", 5},
        Smart{"smart-move", "move", 1}, Smart{"smart-locate", "locate", 0},
        Smart{"smart-right-click", "right_click", 3}}) {
    // The loop reuses one simulator, whose output and events would otherwise carry over from the
    // word before.
    sim.output.clear();
    sim.sim_events.posted.clear();
    EXPECT_EQ(run({smart.word, "3", "4", "OK"}), 0) << smart.word;
    EXPECT_EQ(sim.output, std::string("{\"action\":\"") + smart.action +
                              "\",\"method\":\"coordinate\",\"matched\":false,\"x\":3.00,"
                              "\"y\":4.00,\"hit\":null}\n");
    EXPECT_EQ(sim.sim_events.posted.size(), smart.events) << smart.word;
  }
}

struct CoordinateCase {
  const char* text;
  bool ok;
  // Not compared when ok is false; the rejected rows simply hold 0.
  double value;
};

class ReadCoordinateTest : public ::testing::TestWithParam<CoordinateCase> {};

TEST_P(ReadCoordinateTest, FollowsStrtod) {
  const CoordinateCase& c = GetParam();
  // No row converts to 42, so finding it afterwards shows that nothing was stored.
  double out = 42;
  EXPECT_EQ(read_coordinate(c.text, &out), c.ok) << c.text;
  if (!c.ok) {
    EXPECT_EQ(out, 42) << "a rejected text leaves the output alone";
  } else if (std::isnan(c.value)) {
    // NaN is unequal even to itself and needs its own check; the infinities compare as ordinary
    // values below.
    EXPECT_TRUE(std::isnan(out));
  } else {
    EXPECT_EQ(out, c.value) << c.text;
  }
}

// A row is rejected for one of three reasons. Text may be left after the number, as in "12 ",
// "12px" and "1,5", where the comma ends the number. There may be no number at all, as in "abc" or
// a lone blank. Or the value is out of range: 1e999 overflows and 1e-400 underflows. Blanks before
// a number are skipped by strtod, so " \t12" passes. 0x1p4 is 1 times 2 to the power 4, which is
// 16.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadCoordinateTest,
    ::testing::Values(CoordinateCase{"12", true, 12}, CoordinateCase{" \t12", true, 12},
                      CoordinateCase{"+3.5", true, 3.5}, CoordinateCase{"-0.25", true, -0.25},
                      CoordinateCase{"", true, 0}, CoordinateCase{"1e3", true, 1000},
                      CoordinateCase{"0x10", true, 16}, CoordinateCase{"0x1p4", true, 16},
                      CoordinateCase{"inf", true, INFINITY},
                      CoordinateCase{"-Infinity", true, -INFINITY},
                      CoordinateCase{"nAn", true, NAN}, CoordinateCase{"12 ", false, 0},
                      CoordinateCase{"12px", false, 0}, CoordinateCase{"1,5", false, 0},
                      CoordinateCase{"abc", false, 0}, CoordinateCase{" ", false, 0},
                      CoordinateCase{"1e999", false, 0}, CoordinateCase{"-1e999", false, 0},
                      CoordinateCase{"1e-400", false, 0}));

}  // namespace
}  // namespace tapdeck
