/*
 * Tests the elements command on a simulated desktop, both through run(), which takes the command's
 * words and leaves its line in sim.output, and through list_elements, which returns the list
 * before it is written. SetUp puts one 400 by 300 window at the origin, and a test adds elements
 * before it asks for the list. The point asked about only chooses the window, so (5, 5) serves for
 * nearly every case. Together the tests fix the order, the visibility rules, the labels and the
 * two limits that end a walk early.
 */
#include "element_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/sim_test_fixture.h"
#include "target_search.h"

namespace tapdeck {
namespace {

Rect box(double x, double y, double width, double height) {
  return Rect{{x, y}, {width, height}};
}

// GoogleTest builds a new fixture object for each test, so elements and injected failures do not
// carry over from one test to the next.
class ElementListTest : public SimActuatorTest {
 protected:
  void SetUp() override {
    app = desk().add_application("App");
    window = desk().add_window(app, "Main", box(0, 0, 400, 300));
  }

  SimDesktop& desk() { return sim.desktop(); }

  // "role label" of each listed element, in the order of the list.
  static std::vector<std::string> names(const ElementList& list) {
    std::vector<std::string> out;
    for (const ListedElement& element : list.elements) {
      // An empty label leaves a trailing space, which is why expected names such as "AXCheckBox "
      // end in one.
      out.push_back(element.role + " " + element.label);
    }
    return out;
  }

  int app = 0;
  int window = 0;
};

TEST_F(ElementListTest, WritesTheWindowAndItsElementsInReadingOrder) {
  // Added out of reading order; "Cancel" sits 5 points lower than "OK" and still reads in
  // its row, "Name" 20 points lower starts the next one.
  const int bar = desk().add(window, "AXToolbar", "", box(0, 0, 400, 40));
  desk().add(bar, "AXButton", "Cancel", box(100, 15, 60, 20));
  desk().add(bar, "AXButton", "OK", box(10, 10, 60, 20));
  const int field = desk().add(window, "AXTextField", "", box(10, 30, 200, 24));
  desk().add(window, "AXStaticText", "Name", box(220, 30, 50, 20));
  // Neither this group nor the toolbar appears in the expected line: both lack a label and neither
  // role can be acted on. The toolbar's buttons are still found through it.
  desk().add(window, "AXGroup", "", box(0, 100, 400, 100));
  ASSERT_EQ(run({"elements", "50", "20"}), 0);
  // The exact comparison also fixes the order of members, the two decimals, the empty label that
  // is still written, and the absence of "truncated" after a complete walk.
  EXPECT_EQ(sim.output,
            "{\"action\":\"elements\",\"window\":{\"title\":\"Main\",\"x\":0.00,\"y\":0.00,"
            "\"width\":400.00,\"height\":300.00},\"elements\":["
            "{\"role\":\"AXButton\",\"label\":\"OK\",\"x\":10.00,\"y\":10.00,\"width\":60.00,"
            "\"height\":20.00},"
            "{\"role\":\"AXButton\",\"label\":\"Cancel\",\"x\":100.00,\"y\":15.00,\"width\":60.00,"
            "\"height\":20.00},"
            "{\"role\":\"AXTextField\",\"label\":\"\",\"x\":10.00,\"y\":30.00,\"width\":200.00,"
            "\"height\":24.00},"
            "{\"role\":\"AXStaticText\",\"label\":\"Name\",\"x\":220.00,\"y\":30.00,"
            "\"width\":50.00,\"height\":20.00}]}\n");
  EXPECT_TRUE(sim.sim_events.posted.empty()) << "the command does no input";
  (void)field;
}

TEST_F(ElementListTest, WhatAPersonDoesNotSeeIsLeftOut) {
  // The lambdas capture nothing, as a plain function pointer requires, so the desktop and both ids
  // have to come in as parameters.
  struct HideCase {
    const char* what;
    void (*hide)(SimDesktop& desk, int window, int button);
  };
  const HideCase cases[] = {
      {"hidden", [](SimDesktop& d, int, int b) { d.set_hidden(b, true); }},
      {"hidden container",
       [](SimDesktop& d, int w, int b) {
         const int box_element = d.add(w, "AXGroup", "", box(0, 0, 400, 300));
         // Replacing the window's children leaves the button reachable only through the group, so
         // hiding the group is what has to remove it.
         d.set_attribute(w, kAXChildren, SimAttribute{true, SimValue::array({box_element})});
         d.set_attribute(box_element, kAXChildren, SimAttribute{true, SimValue::array({b})});
         d.set_hidden(box_element, true);
       }},
      {"scrolled out of its pane",
       [](SimDesktop& d, int w, int b) {
         // The pane ends at y 100 while the button spans 150 to 170: inside the window, yet wholly
         // outside the pane that holds it.
         const int pane = d.add(w, "AXScrollArea", "", box(0, 0, 400, 100));
         d.set_attribute(w, kAXChildren, SimAttribute{true, SimValue::array({pane})});
         d.set_attribute(pane, kAXChildren, SimAttribute{true, SimValue::array({b})});
       }},
      {"off the window", [](SimDesktop& d, int, int b) { d.set_frame(b, box(500, 150, 60, 20)); }},
      {"no frame", [](SimDesktop& d, int, int b) { d.set_frame(b, std::nullopt); }},
      {"under another window",
       [](SimDesktop& d, int, int) {
         // The front window covers y 100 to 300 and so the button, but not (5, 5), which still
         // finds the window below.
         const int other = d.add_application("Other");
         d.add_window(other, "Front", box(0, 100, 400, 200));
       }},
  };
  for (const HideCase& c : cases) {
    SCOPED_TRACE(c.what);
    sim.output.clear();
    // Each case gets its own window over the same frame, so a button altered by an earlier case
    // cannot decide the result.
    window = desk().add_window(app, "Fresh", box(0, 0, 400, 300));
    const int button = desk().add(window, "AXButton", "Apply", box(10, 150, 60, 20));
    c.hide(desk(), window, button);
    ASSERT_EQ(run({"elements", "5", "5"}), 0);
    // Without this check a run that found no window at all would pass, since its output lacks
    // "Apply" too.
    EXPECT_NE(sim.output.find("\"title\":\"Fresh\""), std::string::npos) << sim.output;
    EXPECT_EQ(sim.output.find("Apply"), std::string::npos) << sim.output;
  }
}

TEST_F(ElementListTest, UnlabelledElementsAreListedOnlyWhenTheyCanBeActedOn) {
  desk().add(window, "AXGroup", "", box(0, 0, 100, 100));
  desk().add(window, "AXImage", "", box(0, 100, 100, 100));
  desk().add(window, "AXCheckBox", "", box(0, 200, 20, 20));
  desk().add(window, "AXSlider", "", box(50, 200, 100, 20));
  const int described = desk().add(window, "AXImage", "", box(200, 0, 50, 50));
  desk().set_text(described, kAXDescription, "Logo");
  const int entry = desk().add(window, "AXTextField", "", box(200, 100, 100, 20));
  desk().set_text(entry, kAXValue, "typed");
  const ElementList list = list_elements(sim, 5, 5);
  // The tops are 0, 100 and twice 200, so the last two share a row and go by x, 0 before 50. The
  // bare group and the bare image are missing, while a description or a value serves as a label.
  EXPECT_EQ(names(list), (std::vector<std::string>{"AXImage Logo", "AXTextField typed",
                                                   "AXCheckBox ", "AXSlider "}));
}

// Only a text equal to its button's label is dropped; "now" differs from "Buy" and stays an
// element of its own.
TEST_F(ElementListTest, ATextThatRepeatsItsButtonIsNotASecondElement) {
  const int button = desk().add(window, "AXButton", "Buy", box(10, 10, 80, 30));
  desk().add(button, "AXStaticText", "Buy", box(20, 15, 40, 20));
  desk().add(button, "AXStaticText", "now", box(60, 15, 20, 20));
  EXPECT_EQ(names(list_elements(sim, 5, 5)),
            (std::vector<std::string>{"AXButton Buy", "AXStaticText now"}));
}

TEST_F(ElementListTest, TheBudgetAndTheDeadlineCutTheListShort) {
  for (int i = 0; i < 10; ++i) desk().add(window, "AXButton", "B", box(i * 10.0, 0, 8, 8));
  ElementList whole = list_elements(sim, 5, 5);
  EXPECT_EQ(whole.elements.size(), 10u);
  EXPECT_FALSE(whole.truncated);
  sim.output.clear();
  ASSERT_EQ(run({"elements", "5", "5"}), 0);
  EXPECT_EQ(sim.output.find("truncated"), std::string::npos);

  // The window counts as the first element examined.
  for (int i = 10; i < kSearchBudget + 5; ++i) desk().add(window, "AXButton", "B", box(0, 0, 8, 8));
  const ElementList budget = list_elements(sim, 5, 5);
  // The window now holds kSearchBudget + 5 buttons, the first ten included. The window itself uses
  // one unit of the budget, which leaves kSearchBudget - 1 buttons to list.
  EXPECT_EQ(budget.elements.size(), static_cast<std::size_t>(kSearchBudget - 1));
  EXPECT_TRUE(budget.truncated);
  sim.output.clear();
  ASSERT_EQ(run({"elements", "5", "5"}), 0);
  EXPECT_NE(sim.output.find(",\"truncated\":true}\n"), std::string::npos);
}

TEST_F(ElementListTest, TheDeadlineEndsTheWalk) {
  desk().add(window, "AXButton", "First", box(0, 0, 40, 20));
  const int slow = desk().add(window, "AXGroup", "", box(0, 30, 40, 20));
  desk().add(window, "AXButton", "Never", box(50, 0, 40, 20));
  // Asking this group for anything uses up the whole time allowed. "Never" was added after it and
  // is not reached, although its top of 0 would place it in the first row beside "First".
  desk().set_request_cost(slow, 1000000);
  const ElementList list = list_elements(sim, 5, 5);
  EXPECT_EQ(names(list), (std::vector<std::string>{"AXButton First"}));
  EXPECT_TRUE(list.truncated);
}

// A point outside the window and a failing accessibility service give the same line and exit
// status 0: the window is null and the list empty, with no error.
TEST_F(ElementListTest, NoWindowOrNoAccessibilityGivesAnEmptyList) {
  const std::string empty = "{\"action\":\"elements\",\"window\":null,\"elements\":[]}\n";
  ASSERT_EQ(run({"elements", "900", "900"}), 0);
  EXPECT_EQ(sim.output, empty);
  sim.output.clear();
  sim.sim_accessibility.fail_system_wide = true;
  ASSERT_EQ(run({"elements", "5", "5"}), 0);
  EXPECT_EQ(sim.output, empty);
}

TEST_F(ElementListTest, LabelsAreCutAt256Characters) {
  desk().add(window, "AXButton", std::string(300, 'a'), box(0, 0, 40, 20));
  ASSERT_EQ(run({"elements", "5", "5"}), 0);
  // The quotes on both sides prove that the label is exactly 256 long; the next check rules out a
  // longer run anywhere in the line.
  EXPECT_NE(sim.output.find("\"" + std::string(256, 'a') + "\""), std::string::npos);
  EXPECT_EQ(sim.output.find(std::string(257, 'a')), std::string::npos);
}

}  // namespace
}  // namespace tapdeck
