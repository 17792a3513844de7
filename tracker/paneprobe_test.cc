/*
 * Runs the tracker's logic on a SimTrackerPlatform, which is given a script of descriptions and
 * reports the queries made and the text written. Most tests go through run_with_args and so cover
 * the whole program; printing_polls calls poll_window itself to learn which polls printed. A run
 * that gets as far as the loop needs stop_after_polls first, because run_paneprobe goes on for as
 * long as keep_polling allows. Expected lines are written out in full, so a change in field order,
 * spacing or decimals shows up as a failure.
 */
#include "paneprobe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/sim_tracker_platform.h"

namespace paneprobe {
namespace {

constexpr char kNotFoundLine[] =
    "{\"found\":false,\"visible\":false,\"x\":0.00,\"y\":0.00,\"width\":0.00,\"height\":0.00}\n";

// Leaves alpha, layer and identity unset, so a window made here is visible through the defaults
// and is followed by its number alone.
WindowDescription shown_window(double x, double y, double width, double height) {
  WindowDescription description;
  description.bounds = WindowBounds{x, y, width, height};
  description.on_screen = true;
  return description;
}

// Puts the program name in front, as run_paneprobe counts it: {"42"} becomes argc 2. The vector is
// a copy, so the table row it came from stays unchanged.
int run_with_args(SimTrackerPlatform& platform, std::vector<const char*> args) {
  args.insert(args.begin(), "paneprobe");
  return run_paneprobe(static_cast<int>(args.size()), args.data(), platform);
}

struct ArgumentCase {
  std::vector<const char*> args;
  int status;
  std::string error;
  std::uint32_t window_id;  // queried id when accepted
};

class ArgumentTest : public testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentTest, StatusMessageAndQueriedWindow) {
  const ArgumentCase& c = GetParam();
  SimTrackerPlatform platform;
  // One poll is enough to see which number was parsed. A rejected argument returns before the loop
  // and makes none.
  platform.stop_after_polls(1);
  EXPECT_EQ(run_with_args(platform, c.args), c.status);
  EXPECT_EQ(platform.error(), c.error);
  if (c.status != 0) {
    EXPECT_EQ(platform.output(), "");
    // Status 2 has to be decided before the window system is asked anything.
    EXPECT_TRUE(platform.queries().empty());
    return;
  }
  ASSERT_EQ(platform.queries().size(), 1u);
  EXPECT_EQ(platform.queries()[0].window_id, c.window_id);
  // No script was set, so the single poll is expected to find no window, and the first poll prints
  // even that.
  EXPECT_EQ(platform.output(), kNotFoundLine);
}

const char kUsage[] = "usage: paneprobe <window-id>\n";
const char kInvalid[] = "invalid window id\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentTest,
    testing::Values(ArgumentCase{{}, 2, kUsage, 0},
                    ArgumentCase{{"1", "2"}, 2, kUsage, 0},
                    ArgumentCase{{"0"}, 2, kInvalid, 0},
                    ArgumentCase{{""}, 2, kInvalid, 0},
                    ArgumentCase{{"42 "}, 2, kInvalid, 0},
                    ArgumentCase{{"0x2A"}, 2, kInvalid, 0},
                    ArgumentCase{{"4294967296"}, 2, kInvalid, 0},
                    ArgumentCase{{"99999999999999999999999"}, 2, kInvalid, 0},
                    ArgumentCase{{"-1"}, 2, kInvalid, 0},
                    ArgumentCase{{"12abc"}, 2, kInvalid, 0},
                    ArgumentCase{{"4294967295"}, 0, "", 4294967295u},
                    ArgumentCase{{"1"}, 0, "", 1},
                    ArgumentCase{{"  42"}, 0, "", 42},
                    ArgumentCase{{"+42"}, 0, "", 42},
                    ArgumentCase{{"007"}, 0, "", 7},
                    ArgumentCase{{"\t\n\v\f\r 9"}, 0, "", 9},
                    // strtoul would negate these in unsigned arithmetic: -(2^64 - 1) is 1.
                    ArgumentCase{{"-18446744073709551615"}, 2, kInvalid, 0},
                    ArgumentCase{{" \t-18446744069414584321"}, 2, kInvalid, 0},
                    ArgumentCase{{"-0"}, 2, kInvalid, 0},
                    ArgumentCase{{"+-1"}, 2, kInvalid, 0},
                    ArgumentCase{{"++1"}, 2, kInvalid, 0},
                    ArgumentCase{{"+"}, 2, kInvalid, 0}));
// clang-format on

struct StateCase {
  // Becomes part of the test's name through the last argument of the table, so GoogleTest needs it
  // to be unique and free of spaces and punctuation.
  const char* name;
  std::optional<WindowDescription> description;
  std::string line;
};

class StateTest : public testing::TestWithParam<StateCase> {};

// The first poll prints whatever the state is, so one poll shows the line for any description.
TEST_P(StateTest, FirstPollPrintsTheStateLine) {
  SimTrackerPlatform platform;
  platform.set_script({GetParam().description});
  platform.stop_after_polls(1);
  run_with_args(platform, {"7"});
  EXPECT_EQ(platform.output(), GetParam().line);
}

// Changes a copy, so kShown stays intact for the other rows. A plain function pointer accepts only
// lambdas that capture nothing.
WindowDescription with(WindowDescription d, void (*change)(WindowDescription&)) {
  change(d);
  return d;
}

// Passes each test for found and visible; the rows built from it with with() alter one entry at a
// time, so a different line can be put down to that entry.
const WindowDescription kShown = shown_window(10, 20, 300, 200);
const char kShownLine[] =
    "{\"found\":true,\"visible\":true,\"x\":10.00,\"y\":20.00,\"width\":300.00,\"height\":200.00}"
    "\n";
// Hiding a window turns only the visible flag: it is still found and its bounds still go out.
const char kHiddenLine[] =
    "{\"found\":true,\"visible\":false,\"x\":10.00,\"y\":20.00,\"width\":300.00,\"height\":200."
    "00}\n";

INSTANTIATE_TEST_SUITE_P(
    Table, StateTest,
    testing::Values(
        StateCase{"NoDescription", std::nullopt, kNotFoundLine},
        StateCase{"EmptyDescription", WindowDescription{}, kNotFoundLine},
        StateCase{"NoBoundsButOnScreen",
                  with(kShown, [](WindowDescription& d) { d.bounds.reset(); }), kNotFoundLine},
        StateCase{"Shown", kShown, kShownLine},
        StateCase{"NoOnScreenEntry",
                  with(kShown, [](WindowDescription& d) { d.on_screen.reset(); }), kHiddenLine},
        StateCase{"OffScreen", with(kShown, [](WindowDescription& d) { d.on_screen = false; }),
                  kHiddenLine},
        StateCase{"AlphaAtThreshold", with(kShown, [](WindowDescription& d) { d.alpha = 0.01; }),
                  kHiddenLine},
        StateCase{"AlphaZero", with(kShown, [](WindowDescription& d) { d.alpha = 0.0; }),
                  kHiddenLine},
        StateCase{"AlphaJustAbove", with(kShown, [](WindowDescription& d) { d.alpha = 0.011; }),
                  kShownLine},
        StateCase{"AlphaHalf", with(kShown, [](WindowDescription& d) { d.alpha = 0.5; }),
                  kShownLine},
        StateCase{"LayerAbove", with(kShown, [](WindowDescription& d) { d.layer = 3; }),
                  kHiddenLine},
        StateCase{"LayerBelow", with(kShown, [](WindowDescription& d) { d.layer = -1; }),
                  kHiddenLine},
        StateCase{"LayerZero", with(kShown, [](WindowDescription& d) { d.layer = 0; }), kShownLine},
        StateCase{"WidthOnePoint", shown_window(10, 20, 1, 200),
                  "{\"found\":false,\"visible\":false,\"x\":10.00,\"y\":20.00,\"width\":1.00,"
                  "\"height\":200.00}\n"},
        StateCase{"HeightOnePoint", shown_window(10, 20, 300, 1),
                  "{\"found\":false,\"visible\":false,\"x\":10.00,\"y\":20.00,\"width\":300.00,"
                  "\"height\":1.00}\n"},
        StateCase{"JustOverOnePoint", shown_window(0, 0, 1.01, 1.01),
                  "{\"found\":true,\"visible\":true,\"x\":0.00,\"y\":0.00,\"width\":1.01,"
                  "\"height\":1.01}\n"},
        StateCase{"NegativeAndFractionalOrigin", shown_window(-1280.5, -0.004, 640.126, 480),
                  "{\"found\":true,\"visible\":true,\"x\":-1280.50,\"y\":-0.00,\"width\":640.13,"
                  "\"height\":480.00}\n"},
        StateCase{"HugeNumbersAreNotCut", shown_window(1e20, 0, 300, 200),
                  "{\"found\":true,\"visible\":true,\"x\":100000000000000000000.00,\"y\":0.00,"
                  "\"width\":300.00,\"height\":200.00}\n"}),
    [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// Runs one poll per scripted description and returns which polls printed.
std::vector<int> printing_polls(const SimTrackerPlatform::Script& script) {
  SimTrackerPlatform platform;
  platform.set_script(script);
  platform.stop_after_polls(static_cast<int>(script.size()));
  // Shared by all polls of the script. A fresh state for each poll would have any_printed false
  // and print each time.
  FollowState state;
  std::vector<int> polls;
  // Stands in for the loop of run_paneprobe, without the sleep, so that the index of each poll can
  // be noted.
  for (int poll = 0; platform.keep_polling(); ++poll) {
    std::size_t before = platform.output().size();
    poll_window(platform, 7, &state);
    // A poll writes one line at most, so output of a new size marks this poll as one that printed.
    if (platform.output().size() != before) polls.push_back(poll);
  }
  return polls;
}

struct DriftCase {
  const char* name;
  std::vector<double> offsets;  // applied to one coordinate, poll by poll
  // Indexes of the polls that must print, counted from 0. Poll 0 is in each list because the first
  // poll prints unconditionally.
  std::vector<int> printed;
};

class DriftTest : public testing::TestWithParam<DriftCase> {};

// Every coordinate follows the same rule: a change counts once it reaches
// 0.5 point against the last printed value.
TEST_P(DriftTest, EachCoordinateAgainstLastPrintedValue) {
  // Runs the same offsets on x, y, width and height in turn, since state_changed compares each of
  // them separately.
  for (int coordinate = 0; coordinate < 4; ++coordinate) {
    SimTrackerPlatform::Script script;
    for (double offset : GetParam().offsets) {
      WindowDescription d = shown_window(10, 20, 300, 200);
      // These point into d, so the offset has to be added before d is copied into the script.
      double* fields[] = {&d.bounds->x, &d.bounds->y, &d.bounds->width, &d.bounds->height};
      *fields[coordinate] += offset;
      script.push_back(d);
    }
    EXPECT_EQ(printing_polls(script), GetParam().printed) << "coordinate " << coordinate;
  }
}

// The offsets are sums of powers of two, so the differences are exact and 0.5 really tests the
// limit. In MeasuredFromNewLine, 0.5 prints and becomes the new base; 0.875 is only 0.375 away and
// stays silent, while 1.0 is 0.5 away and prints. In JitterBelowThreshold neighbouring polls
// differ by up to 0.875, yet none is 0.5 away from the printed value.
INSTANTIATE_TEST_SUITE_P(
    Table, DriftTest,
    testing::Values(DriftCase{"Steady", {0, 0, 0, 0, 0}, {0}},
                    DriftCase{"SlowDriftAddsUp", {0, 0.125, 0.25, 0.375, 0.5, 0.625}, {0, 4}},
                    DriftCase{"SlowDriftDown", {0, -0.25, -0.375, -0.5}, {0, 3}},
                    DriftCase{"JitterBelowThreshold", {0, 0.4375, -0.4375, 0.4375, 0}, {0}},
                    DriftCase{"MeasuredFromNewLine", {0, 0.5, 0.875, 1.0}, {0, 1, 3}},
                    DriftCase{"JumpAndBack", {0, 40, 40, 0}, {0, 1, 3}}),
    [](const testing::TestParamInfo<DriftCase>& info) { return std::string(info.param.name); });

// Polls 1 and 3 change nothing but the visible flag. Polls 2 and 5 repeat the state before them
// and stay silent. Polls 4 and 6 change the bounds as well, as tiny is 299 narrower and a missing
// window reads as all zeros.
TEST(PrintingTest, FlagChangesPrintWithoutMovement) {
  WindowDescription shown = shown_window(10, 20, 300, 200);
  WindowDescription hidden = shown;
  hidden.on_screen = false;
  WindowDescription tiny = shown_window(10, 20, 1, 200);
  EXPECT_EQ(printing_polls({shown, hidden, hidden, shown, tiny, tiny, std::nullopt}),
            (std::vector<int>{0, 1, 3, 4, 6}));
}

// Three misses give one line. The run is two polls longer than the script, and the expected output
// holds only if the last description goes on being given.
TEST(PrintingTest, MissingWindowPrintsOnceUntilItAppears) {
  SimTrackerPlatform platform;
  platform.set_script({std::nullopt, std::nullopt, std::nullopt, shown_window(10, 20, 300, 200)});
  platform.stop_after_polls(6);
  EXPECT_EQ(run_with_args(platform, {"4242"}), 0);
  EXPECT_EQ(platform.output_lines(), (std::vector<std::string>{kNotFoundLine, kShownLine}));
}

// An empty identity stands for a window system that tells none.
WindowDescription known_as(WindowDescription description, const char* identity) {
  description.identity = identity;
  return description;
}

// A compositor that restarts counts its numbers from 1 again: the window
// that then takes the number is another one, and the followed window stays
// gone even when the other one moves or closes. A window system that tells
// no identity is followed by the number alone.
TEST(IdentityTest, AnotherWindowUnderTheNumberIsNotTheFollowedOne) {
  const WindowDescription first = known_as(shown_window(10, 20, 300, 200), "run1/7");
  const WindowDescription second = known_as(shown_window(50, 60, 400, 300), "run2/7");
  struct Case {
    const char* name;
    SimTrackerPlatform::Script script;
    std::vector<std::string> lines;
  };
  // In AnotherWindowAfterARestart the gap prints not found but keeps the identity "run1/7";
  // "run2/7" then sets the gone flag, and no line follows because not found was already printed.
  // AnotherWindowAtOnce brings the first window back in vain, since the flag stays set. With no
  // identity from the start, the second description counts as a move of the same window and
  // prints. IdentityLostLater shows that an empty identity after a real one counts as another
  // window.
  const Case cases[] = {
      {"SameWindowAfterAGap",
       {first, std::nullopt, first},
       {kShownLine, kNotFoundLine, kShownLine}},
      {"AnotherWindowAfterARestart",
       {first, std::nullopt, second, with(second, [](WindowDescription& d) { d.bounds->x = 90; })},
       {kShownLine, kNotFoundLine}},
      {"AnotherWindowAtOnce", {first, second, first}, {kShownLine, kNotFoundLine}},
      {"NoIdentityFromTheStart",
       {known_as(first, ""), known_as(second, "")},
       {kShownLine,
        "{\"found\":true,\"visible\":true,\"x\":50.00,\"y\":60.00,\"width\":400.00,"
        "\"height\":300.00}\n"}},
      {"FirstIdentityTold", {std::nullopt, first, first}, {kNotFoundLine, kShownLine}},
      {"IdentityLostLater", {first, known_as(first, "")}, {kShownLine, kNotFoundLine}},
  };
  for (const Case& c : cases) {
    SimTrackerPlatform platform;
    platform.set_script(c.script);
    // Two polls beyond the script check that the final state settles and adds no further line.
    platform.stop_after_polls(static_cast<int>(c.script.size()) + 2);
    run_with_args(platform, {"7"});
    EXPECT_EQ(platform.output_lines(), c.lines) << c.name;
  }
}

TEST(IdentityTest, AWindowGoneForGoodIsNotAskedAgain) {
  SimTrackerPlatform platform;
  platform.set_script({known_as(shown_window(10, 20, 300, 200), "a"),
                       known_as(shown_window(10, 20, 300, 200), "b")});
  platform.stop_after_polls(5);
  run_with_args(platform, {"7"});
  // The first answer fixes identity "a" and the second, "b", sets the gone flag. The other three
  // polls still run, but without a query.
  EXPECT_EQ(platform.queries().size(), 2u);
}

TEST(PollLoopTest, PollsEveryHundredMillisecondsWithLineBufferedOutput) {
  SimTrackerPlatform platform;
  platform.set_script({shown_window(10, 20, 300, 200)});
  platform.stop_after_polls(3);
  EXPECT_EQ(run_with_args(platform, {"99"}), 0);
  ASSERT_EQ(platform.queries().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(platform.queries()[i].window_id, 99u);
    // The first query comes at 0, before any sleep, and the next ones at 100000 and 200000.
    EXPECT_EQ(platform.queries()[i].at_microseconds, i * 100000);
  }
  // Three sleeps for three polls: the loop also sleeps after the last one.
  EXPECT_EQ(platform.now_microseconds(), 300000u);
  EXPECT_TRUE(platform.output_line_buffered());
  EXPECT_FALSE(platform.wrote_unbuffered());
  EXPECT_EQ(platform.error(), "");
}

// A window system that cannot be followed at all ends the run before any
// poll, but only once the argument is known to be good.
TEST(StartErrorTest, EndsTheRunAfterTheArgumentCheck) {
  const std::string why = "paneprobe: the windows cannot be followed here\n";
  SimTrackerPlatform platform;
  platform.set_start_error(why);
  // Keeps the test finite should the start error ever be ignored and the loop entered.
  platform.stop_after_polls(1);
  EXPECT_EQ(run_with_args(platform, {"42"}), 1);
  EXPECT_EQ(platform.error(), why);
  EXPECT_EQ(platform.output(), "");
  EXPECT_TRUE(platform.queries().empty());

  // Needs no poll limit, as the argument check returns before the loop. Both errors apply here,
  // and the argument's must win with status 2.
  SimTrackerPlatform bad_argument;
  bad_argument.set_start_error(why);
  EXPECT_EQ(run_with_args(bad_argument, {"0"}), 2);
  EXPECT_EQ(bad_argument.error(), kInvalid);
}

}  // namespace
}  // namespace paneprobe
