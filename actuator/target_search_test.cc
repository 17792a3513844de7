#include "target_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim/sim_test_fixture.h"
#include "smart_action.h"
#include "unicode_text.h"

namespace tapdeck {
namespace {

Rect box(double x, double y, double width, double height) {
  return Rect{{x, y}, {width, height}};
}

class SearchTreeTest : public SimActuatorTest {
 protected:
  void SetUp() override {
    app = desk().add_application("App");
    window = desk().add_window(app, "Main", box(0, 0, 1000, 800));
  }

  SimDesktop& desk() { return sim.desktop(); }

  // One search of the window for `target`, the reference point being (x, y).
  SearchRun search(const std::string& target, double x, double y, int visited_before = 0) {
    SearchRun run;
    run.target = SearchTarget{target, fold_case(target)};
    run.wants_text_input = target_wants_text_input(target);
    run.x = x;
    run.y = y;
    run.visited_count = visited_before;
    run.deadline_ms = sim.clock.milliseconds() + kSearchTimeMs;
    OwnedElement root(sim.sim_accessibility, sim.sim_accessibility.copy_reference_to(window));
    search_tree(sim, root.get(), run);
    return run;
  }

  int chosen(const SearchRun& run) {
    return run.best.element ? sim.sim_accessibility.element_of(run.best.element.get())
                            : kSimNoElement;
  }

  std::vector<std::string> nearby(const SearchRun& run) {
    std::vector<std::string> labels;
    for (int slot = 0; slot < run.nearby.count; ++slot) {
      labels.push_back(run.nearby.labels[slot] + "@" +
                       std::to_string(static_cast<int>(run.nearby.distances[slot])));
    }
    return labels;
  }

  // Elements whose children were asked for, that is, the examined ones.
  int examined(int element) {
    int count = 0;
    for (const std::string& what : sim.sim_accessibility.requests_on(element)) {
      count += what == kAXChildren;
    }
    return count;
  }

  int app = 0;
  int window = 0;
};

TEST_F(SearchTreeTest, MatchTestLooksBothWaysIgnoringCase) {
  struct MatchCase {
    std::string target;
    std::string_view attribute;
    std::string text;
    bool matches;
  };
  const MatchCase cases[] = {
      {"OK", kAXTitle, "ok", true},
      {"Send message", kAXTitle, "Send", true},  // the text occurs in the target
      {"A1", kAXTitle, "A", false},              // ... but one unit is too short
      {"é1", kAXTitle, "É", false},
      {"x😀", kAXTitle, "😀", true},  // two UTF-16 units
      {"A", kAXTitle, "A", true},
      {"save", kAXTitle, "Save file", true},
      {"ΟΔΟΣ", kAXDescription, "οδος", true},
      {"Close", kAXHelp, "Closes the window", true},
      {"alice", kAXValue, "Alice Smith", true},
      {"Search", kAXPlaceholderValue, "search", true},
      {"Search", kAXTitle, "", false},
      {"Searcher", kAXTitle, "Sea rch", false},
  };
  for (const MatchCase& c : cases) {
    window = desk().add_window(app, "Case", box(0, 0, 1000, 800));
    const int element = desk().add(window, "AXButton", "", box(10, 10, 50, 20));
    desk().set_text(element, c.attribute, c.text);
    const SearchRun run = search(c.target, 0, 0);
    EXPECT_EQ(chosen(run), c.matches ? element : kSimNoElement)
        << c.target << " / " << c.attribute << " " << c.text;
  }
}

TEST_F(SearchTreeTest, TextInputTargetRanksFieldsFirst) {
  // The button lies under the point, the fields far away: rank outweighs distance.
  struct RankCase {
    bool with_search_field, with_button, with_plain_field;
    const char* expected;
  };
  const RankCase cases[] = {{true, true, true, "field"},
                            {false, true, true, "button"},
                            {false, false, true, "plain"},
                            {false, false, false, "none"}};
  for (const RankCase& c : cases) {
    window = desk().add_window(app, "Case", box(0, 0, 1000, 800));
    int field = -10, button = -10, plain = -10;
    if (c.with_plain_field) plain = desk().add(window, "AXTextArea", "", box(900, 700, 80, 20));
    if (c.with_search_field) {
      field = desk().add(window, "AXSearchField", "", box(800, 700, 80, 20));
      desk().set_text(field, kAXPlaceholderValue, "Search");
    }
    if (c.with_button) button = desk().add(window, "AXButton", "Search", box(0, 0, 40, 40));
    const int got = chosen(search("search box", 20, 20));
    const std::string name = got == field    ? "field"
                             : got == button ? "button"
                             : got == plain  ? "plain"
                                             : "none";
    EXPECT_EQ(name, c.expected);
  }
}

TEST_F(SearchTreeTest, WithoutKeywordFieldsCountOnlyWhenTheyMatch) {
  desk().add(window, "AXTextField", "", box(0, 0, 40, 20));
  EXPECT_EQ(chosen(search("Name", 10, 10)), kSimNoElement);
  const int far_button = desk().add(window, "AXButton", "Name", box(500, 500, 40, 20));
  const int near_field = desk().add(window, "AXTextField", "Name", box(100, 0, 40, 20));
  EXPECT_EQ(chosen(search("Name", 10, 10)), near_field);
  EXPECT_EQ(chosen(search("Name", 520, 510)), far_button);
}

TEST_F(SearchTreeTest, EqualRankAndDistanceKeepTheFirstInBreadthFirstOrder) {
  // deep sits one level further down but comes first among the window's children.
  const int group = desk().add(window, "AXGroup", "", box(0, 0, 1000, 400));
  const int deep = desk().add(group, "AXButton", "OK", box(80, 90, 40, 20));
  const int shallow = desk().add(window, "AXButton", "OK", box(280, 90, 40, 20));
  EXPECT_EQ(chosen(search("OK", 200, 100)), shallow);
  EXPECT_EQ(chosen(search("OK", 199, 100)), deep) << "a strictly smaller distance wins";
  desk().add(window, "AXButton", "OK", box(280, 90, 40, 20));  // a twin of shallow
  EXPECT_EQ(chosen(search("OK", 300, 100)), shallow);
}

TEST_F(SearchTreeTest, ChosenElementHasNoDistanceLimitButNeedsAUsableFrame) {
  const int far = desk().add(window, "AXButton", "Apply", box(5000, 5000, 40, 20));
  const SearchRun run = search("Apply", 0, 0);
  EXPECT_EQ(chosen(run), far);
  EXPECT_EQ(run.best.rank, 0);
  EXPECT_DOUBLE_EQ(run.best.distance, std::hypot(5020, 5010));

  for (const Rect thin : {box(0, 0, 1, 50), box(0, 0, 50, 1), box(0, 0, 0.5, 0.5)}) {
    desk().set_frame(far, thin);
    EXPECT_EQ(chosen(search("Apply", 0, 0)), kSimNoElement);
  }
}

TEST_F(SearchTreeTest, ElementFrameNeedsPositionAndSizeOfTheRightKinds) {
  struct FrameCase {
    std::string_view attribute;
    SimAttribute value;
    bool usable;
  };
  const std::vector<FrameCase> cases = {
      {kAXTitle, SimAttribute::absent(), true},
      {kAXPosition, SimAttribute::failure(), false},
      {kAXSize, SimAttribute::failure_with(SimValue::of_size(30, 20)), false},
      {kAXPosition, SimAttribute{true, SimValue::of_size(5, 6)}, false},
      {kAXSize, SimAttribute{true, SimValue::string("30x20")}, false},
      {kAXSize, SimAttribute{true, SimValue::of_size(1.0001, 2)}, true},
  };
  for (const FrameCase& c : cases) {
    const int element = desk().add(window, "AXButton", "", box(5, 6, 30, 20));
    desk().set_attribute(element, c.attribute, c.value);
    OwnedElement ref(sim.sim_accessibility, sim.sim_accessibility.copy_reference_to(element));
    Rect frame = box(-1, -1, -1, -1);
    EXPECT_EQ(element_frame(sim.sim_accessibility, ref.get(), &frame), c.usable) << c.attribute;
    if (c.usable) {
      EXPECT_EQ(frame.origin.x, 5);
      EXPECT_EQ(frame.origin.y, 6);
    } else {
      EXPECT_EQ(frame.size.width, -1) << "an unusable frame leaves the output alone";
    }
  }
}

TEST_F(SearchTreeTest, NearbyKeepsSmallCloseLabelledElements) {
  const std::string sixty(60, 'x');
  desk().add(window, "AXButton", "Tall", box(0, 0, 10, 141));
  desk().add(window, "AXButton", "High", box(0, 0, 10, 140));
  desk().add(window, "AXButton", "Far", box(260, 0, 0, 0));
  desk().add(window, "AXButton", "Edge", box(255, -5, 10, 10));  // centre exactly 260 away
  desk().add(window, "AXButton", "Beyond", box(256, -5, 10, 10));
  desk().add(window, "AXButton", sixty, box(0, 0, 10, 10));
  desk().add(window, "AXButton", sixty + "y", box(0, 0, 10, 10));
  desk().add(window, "AXButton", "Save", box(100, -5, 10, 10));
  desk().add(window, "AXButton", "save", box(50, -5, 10, 10));
  desk().add(window, "AXButton", "SAVE", box(150, -5, 10, 10));
  desk().add(window, "AXGroup", "", box(0, 0, 10, 10));
  const SearchRun run = search("nothing matches this", 0, 0);
  // The window itself is 800 high; "Far" has no usable frame.
  EXPECT_EQ(nearby(run),
            (std::vector<std::string>{"High@70", "Edge@260", sixty + "@7", "Save@55"}));
}

TEST_F(SearchTreeTest, NinthLabelReplacesTheFarthestOnlyWhenStrictlyNearer) {
  const double distances[] = {100, 30, 200, 50, 200, 60, 70, 80};
  for (int i = 0; i < 8; ++i) {
    desk().add(window, "AXButton", "L" + std::to_string(i), box(distances[i] - 5, -5, 10, 10));
  }
  desk().add(window, "AXButton", "Same", box(195, -5, 10, 10));  // 200: not strictly nearer
  desk().add(window, "AXButton", "Near", box(5, -5, 10, 10));    // replaces slot 2, not 4
  desk().add(window, "AXButton", "Next", box(15, -5, 10, 10));   // replaces slot 4
  EXPECT_EQ(nearby(search("zzz", 0, 0)),
            (std::vector<std::string>{"L0@100", "L1@30", "Near@10", "L3@50", "Next@20", "L5@60",
                                      "L6@70", "L7@80"}));
}

TEST_F(SearchTreeTest, BudgetOfThreeThousandElementsPerRun) {
  std::vector<int> children;
  for (int i = 0; i < 3100; ++i) {
    children.push_back(desk().add(window, "AXStaticText", "", box(0, 0, 5, 5)));
  }
  // The window is element 1 of the run, so child 2998 is the 3000th examined.
  desk().set_text(children[2998], kAXTitle, "Target");
  SearchRun run = search("Target", 0, 0);
  EXPECT_EQ(chosen(run), children[2998]);
  EXPECT_EQ(run.visited_count, 3000);
  EXPECT_EQ(examined(children[2999]), 0);

  desk().set_text(children[2998], kAXTitle, "");
  desk().set_text(children[2999], kAXTitle, "Target");
  EXPECT_EQ(chosen(search("Target", 0, 0)), kSimNoElement);

  // A second search goes on with the count of the first.
  desk().set_text(children[1998], kAXTitle, "Second");
  EXPECT_EQ(chosen(search("Second", 0, 0, 1000)), children[1998]);
  desk().set_text(children[1998], kAXTitle, "");
  desk().set_text(children[1999], kAXTitle, "Second");
  run = search("Second", 0, 0, 1000);
  EXPECT_EQ(chosen(run), kSimNoElement);
  EXPECT_EQ(run.visited_count, 3000);
  EXPECT_EQ(search("Second", 0, 0, 3000).visited_count, 3000) << "a spent budget examines nothing";
}

TEST_F(SearchTreeTest, DeadlineIsTestedBeforeEachElementOnly) {
  // The slow button matches and is examined although the deadline passes while it is;
  // the nearer match after it is never examined.
  const int slow = desk().add(window, "AXButton", "OK", box(500, 500, 40, 20));
  const int nearer = desk().add(window, "AXButton", "OK", box(0, 0, 40, 20));
  desk().set_request_cost(slow, 1000000);
  const SearchRun run = search("OK", 0, 0);
  EXPECT_EQ(chosen(run), slow);
  EXPECT_EQ(examined(nearer), 0);
  EXPECT_EQ(run.visited_count, 2);

  SearchRun late;
  late.target = SearchTarget{"OK", fold_case("OK")};
  late.deadline_ms = sim.clock.milliseconds() - 0.001;
  OwnedElement root(sim.sim_accessibility, sim.sim_accessibility.copy_reference_to(window));
  search_tree(sim, root.get(), late);
  EXPECT_EQ(late.visited_count, 0);
  late.deadline_ms = sim.clock.milliseconds();
  search_tree(sim, root.get(), late);
  EXPECT_EQ(late.visited_count, 2) << "a deadline equal to the clock has not passed yet";
}

TEST_F(SearchTreeTest, ChildrenThatAreNotElementsAreSkipped) {
  const int group = desk().add(window, "AXGroup", "", box(0, 0, 100, 100));
  const int first = desk().add(group, "AXButton", "Alpha", box(0, 0, 10, 10));
  const int second = desk().add(group, "AXButton", "Beta", box(0, 0, 10, 10));
  desk().set_attribute(
      group, kAXChildren,
      SimAttribute{true, SimValue::array({kSimNullMember, first, kSimNotElementMember, second})});
  EXPECT_EQ(chosen(search("Beta", 0, 0)), second);

  desk().set_attribute(group, kAXChildren, SimAttribute::failure_with(SimValue::array({second})));
  EXPECT_EQ(chosen(search("Beta", 0, 0)), kSimNoElement);
  desk().set_attribute(group, kAXChildren, SimAttribute{true, SimValue::of_element(second)});
  EXPECT_EQ(chosen(search("Beta", 0, 0)), kSimNoElement);
}

TEST_F(SearchTreeTest, FailingReadsOnlyRemoveWhatTheyWouldHaveGiven) {
  const int button = desk().add(window, "AXButton", "Print", box(0, 0, 40, 20));
  desk().set_attribute(button, kAXDescription, SimAttribute::failure_with(SimValue::string("x")));
  desk().set_attribute(button, kAXHelp, SimAttribute{true, SimValue::number()});
  EXPECT_EQ(chosen(search("Print", 0, 0)), button);
  for (const char* name : {"AXTitle", "AXPosition", "AXSize"}) {
    sim.sim_accessibility.failing_attributes = {name};
    EXPECT_EQ(chosen(search("Print", 0, 0)), kSimNoElement) << name;
  }
}

}  // namespace
}  // namespace tapdeck
