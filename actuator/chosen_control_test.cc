/*
 * Checks how a search's choice passes from a label or container to the input it stands for.
 * where_beside is tested directly on rectangles; the other tests build windows in the simulated
 * desktop, run a whole smart-locate and read its printed output. Since that output is matched by
 * centre coordinates, an expected part needs a centre that no part listed before it shares. The
 * cases of one test share an application, and each adds its own window to it.
 */
#include "chosen_control.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sim/sim_test_fixture.h"

namespace tapdeck {
namespace {

Rect box(double x, double y, double width, double height) {
  return Rect{{x, y}, {width, height}};
}

TEST(WhereBesideTest, RightOnTheLineOrJustBelow) {
  // The label spans x 100 to 160 and y 100 to 120, with its middle at y 110. Its height of 20 sets
  // the limits: a slack of 5, a gap of up to 40 at the right and up to 20 below.
  const Rect label = box(100, 100, 60, 20);
  struct BesideCase {
    const char* where;
    Rect control;
    Beside beside;
  };
  // Both gap limits are inclusive, so x 200 (gap 40) still counts and x 201 does not. The control
  // at (172, 125) fails twice: its top lies under the middle line at 110, and its left edge is
  // past the label's right edge at 160, so it is not in the label's column either. At y 150 the
  // gap below is 30, over the limit of 20.
  const BesideCase cases[] = {
      {"right, one column spacing away", box(172, 95, 200, 30), Beside::right},
      {"right, touching", box(160, 100, 200, 20), Beside::right},
      {"right, 40 px away (two label heights)", box(200, 100, 200, 20), Beside::right},
      {"right, 41 px away", box(201, 100, 200, 20), Beside::no},
      {"right, but on the next line", box(172, 125, 200, 20), Beside::no},
      {"below, a gap of 4", box(100, 124, 200, 24), Beside::below},
      {"below, indented under the label", box(130, 124, 200, 24), Beside::below},
      {"below, a line further down", box(100, 150, 200, 24), Beside::no},
      {"below, but beside the label's column", box(170, 124, 200, 24), Beside::no},
      {"left of the label", box(0, 100, 90, 20), Beside::no},
      {"above the label", box(100, 70, 200, 24), Beside::no},
  };
  for (const BesideCase& c : cases) {
    EXPECT_EQ(where_beside(label, c.control), c.beside) << c.where;
  }
}

// One small window per case, searched by a whole smart-locate: which element's centre is
// located after the choice has passed on.
class ChosenControlTest : public SimActuatorTest {
 protected:
  // One element of the case's window. A part must come after its parent in the list, because
  // located() looks the parent up among the elements already added, and std::map::at throws for an
  // unknown name.
  struct Part {
    const char* name;
    const char* parent;  // "" for the window
    std::string_view role;
    std::string title;
    Rect frame;
    bool hidden = false;
  };
  struct PassingCase {
    const char* rule;
    std::string target;
    Point point;
    std::vector<Part> parts;
    // The name of a part, or one of the two results located() gives when no part's centre was
    // printed: "none" or "elsewhere".
    const char* expected;
    // "label" titles "control" by relation (LABEL_FOR) when both are named.
    std::vector<std::pair<const char*, const char*>> relations = {};
  };

  // Runs anew for each TEST_F, so windows pile up within one test but not from one test to the
  // next.
  void SetUp() override { app = desk().add_application("App"); }

  SimDesktop& desk() { return sim.desktop(); }

  // Builds the case's window, runs smart-locate on it and returns the name of the part whose
  // centre was printed.
  std::string located(const PassingCase& c) {
    const int window = desk().add_window(app, "Case", box(0, 0, 1000, 800));
    // The empty name stands for the window itself, so top-level parts need no special case.
    std::map<std::string, int> elements{{"", window}};
    for (const Part& part : c.parts) {
      const int element = desk().add(elements.at(part.parent), part.role, part.title, part.frame);
      desk().set_hidden(element, part.hidden);
      elements[part.name] = element;
    }
    // Relations are set after the parts exist, since both ends are looked up by name. The value is
    // an array, which is the form titles_by_relation counts and reads.
    for (const auto& [label, control] : c.relations) {
      desk().set_attribute(elements.at(label), kAXServesAsTitleForUIElements,
                           SimAttribute{true, SimValue::array({elements.at(control)})});
    }
    // Output left from an earlier case could contain a centre that matches a part of this one.
    sim.output.clear();
    // Named strings keep the c_str() pointers valid for the whole call of run.
    const std::string x = std::to_string(c.point.x), y = std::to_string(c.point.y);
    EXPECT_EQ(run({"smart-locate", x.c_str(), y.c_str(), c.target.c_str()}), 0);
    for (const Part& part : c.parts) {
      const Rect& f = part.frame;
      char centre[80];
      // The text must match the command's output character for character, with two decimals and
      // the same order of keys. A frame of {120, 5, 300, 30} gives "x":270.00,"y":20.00.
      std::snprintf(centre, sizeof centre, "\"x\":%.2f,\"y\":%.2f,", f.origin.x + f.size.width / 2,
                    f.origin.y + f.size.height / 2);
      // Parts are tried in list order, so the first of several with the same centre is returned.
      if (sim.output.find(centre) != std::string::npos) return part.name;
    }
    // Tells a search that found nothing from one that located something other than the case's
    // parts.
    return sim.output.find("\"matched\":false") != std::string::npos ? "none" : "elsewhere";
  }

  int app = 0;
};

// The passing cases rest on small gaps. "Replace with:" ends at x 110 and its field starts at 120,
// within two label heights. "Email" ends at y 30, so the field at 34 is below it, while the one at
// 94 is too far to be counted as a second. In the wrapper case, "wrap" holds the label alone, so
// the search climbs to "line", skips the "wrap" branch and finds the field one level down in
// "cell".
TEST_F(ChosenControlTest, AnUnlinkedLabelPassesToTheOneControlBesideIt) {
  // In the staying cases, two controls in one direction make the choice ambiguous, and two at the
  // right are not given up for one below. The spare buttons give "left" and "right" a second child
  // each: were the label alone in "left", that group would count as a mere wrapper and the field,
  // only 10 px away, would be reached. The relation case stays because titles_by_relation accepts
  // a hidden target, so the unrelated field beside the label is not taken instead.
  const PassingCase cases[] = {
      {"the field at its right",
       "Replace with",
       {500, 500},
       {{"row", "", "AXGroup", "", box(0, 0, 600, 40)},
        {"label", "row", "AXStaticText", "Replace with:", box(10, 10, 100, 20)},
        {"field", "row", "AXTextField", "", box(120, 5, 300, 30)}},
       "field"},
      {"the field below it",
       "Email",
       {500, 500},
       {{"form", "", "AXGroup", "", box(0, 0, 600, 200)},
        {"label", "form", "AXStaticText", "Email", box(10, 10, 100, 20)},
        {"field", "form", "AXTextField", "", box(10, 34, 300, 30)},
        {"other_label", "form", "AXStaticText", "Password", box(10, 70, 100, 20)},
        {"other", "form", "AXTextField", "", box(10, 94, 300, 30)}},
       "field"},
      {"a spin button at its right",
       "Copies",
       {500, 500},
       {{"label", "", "AXStaticText", "Copies:", box(10, 10, 60, 20)},
        {"spin", "", "AXIncrementor", "", box(80, 5, 80, 30)}},
       "spin"},
      {"the text inside a wrapper finds the field beside the wrapper",
       "Phone",
       {500, 500},
       {{"line", "", "AXGroup", "", box(0, 0, 600, 40)},
        {"wrap", "line", "AXGroup", "", box(10, 10, 60, 20)},
        {"label", "wrap", "AXStaticText", "Phone", box(10, 10, 60, 20)},
        {"cell", "line", "AXGroup", "", box(80, 5, 320, 30)},
        {"field", "cell", "AXTextField", "", box(80, 5, 300, 30)}},
       "field"},
      {"one at its right and one below: the right one comes next in reading order",
       "Size",
       {500, 500},
       {{"label", "", "AXStaticText", "Size", box(10, 10, 60, 20)},
        {"width", "", "AXTextField", "", box(80, 5, 100, 30)},
        {"height", "", "AXTextField", "", box(10, 34, 100, 30)}},
       "width"},
      {"two at its right: the label stays",
       "Size",
       {500, 500},
       {{"label", "", "AXStaticText", "Size", box(10, 10, 60, 20)},
        {"width", "", "AXTextField", "", box(80, 5, 100, 30)},
        {"height", "", "AXTextField", "", box(90, 5, 100, 30)}},
       "label"},
      {"two below it: the label stays",
       "Size",
       {500, 500},
       {{"label", "", "AXStaticText", "Size", box(10, 10, 200, 20)},
        {"width", "", "AXTextField", "", box(10, 34, 90, 30)},
        {"height", "", "AXTextField", "", box(110, 34, 90, 30)}},
       "label"},
      {"a control too far away: the label stays",
       "Notes",
       {500, 500},
       {{"label", "", "AXStaticText", "Notes", box(10, 10, 60, 20)},
        {"field", "", "AXTextField", "", box(10, 200, 300, 30)}},
       "label"},
      {"a hidden control is not there",
       "Replace with",
       {500, 500},
       {{"label", "", "AXStaticText", "Replace with:", box(10, 10, 100, 20)},
        {"field", "", "AXTextField", "", box(120, 5, 300, 30), true}},
       "label"},
      {"a button beside it is no input",
       "Replace with",
       {500, 500},
       {{"label", "", "AXStaticText", "Replace with:", box(10, 10, 100, 20)},
        {"button", "", "AXButton", "", box(120, 5, 300, 30)}},
       "label"},
      {"a field in another container is not its field",
       "Replace with",
       {500, 500},
       {{"left", "", "AXGroup", "", box(0, 0, 115, 40)},
        {"label", "left", "AXStaticText", "Replace with:", box(10, 10, 100, 20)},
        {"spare", "left", "AXButton", "", box(10, 500, 10, 10)},
        {"right", "", "AXGroup", "", box(115, 0, 400, 40)},
        {"field", "right", "AXTextField", "", box(120, 5, 300, 30)},
        {"spare2", "right", "AXButton", "", box(10, 500, 10, 10)}},
       "label"},
      {"a label that titles a hidden control by relation stays",
       "Replace with",
       {500, 500},
       {{"label", "", "AXStaticText", "Replace with:", box(10, 10, 100, 20)},
        {"field", "", "AXTextField", "", box(120, 5, 300, 30)},
        {"gone", "", "AXTextField", "", box(120, 300, 300, 30), true}},
       "label",
       {{"label", "gone"}}},
      {"a button's text is no label",
       "Replace",
       {500, 500},
       {{"button", "", "AXButton", "Replace", box(10, 10, 100, 20)},
        {"field", "", "AXTextField", "", box(120, 5, 300, 30)}},
       "button"},
  };
  for (const PassingCase& c : cases) EXPECT_EQ(located(c), c.expected) << c.rule;
}

// Here the chosen element is a group matched by its title, and the whole subtree is walked rather
// than the neighbourhood. Position plays no part, only the number of shown text inputs.
TEST_F(ChosenControlTest, AContainerNamedForTheInputItHoldsPassesToIt) {
  // The walk goes through unnamed groups such as "box", and the text area outside the dock is not
  // counted. A second shown field stops the walk at two and the dock stays; a hidden one is
  // skipped before its role is read. The target "Search" names no text input, so the dock is kept
  // although it holds exactly one. In the last case "query" is chosen by the search itself, and an
  // element that is already a text input passes nothing on.
  const PassingCase cases[] = {
      {"a dock titled Search around one unnamed field",
       "search box",
       {500, 500},
       {{"dock", "", "AXGroup", "Search", box(600, 0, 300, 300)},
        {"box", "dock", "AXGroup", "", box(600, 30, 300, 270)},
        {"field", "box", "AXTextField", "", box(610, 40, 200, 30)},
        {"go", "box", "AXButton", "Find", box(820, 40, 60, 30)},
        {"other", "", "AXTextArea", "", box(0, 400, 500, 300)}},
       "field"},
      {"two fields: the dock stays",
       "search box",
       {500, 500},
       {{"dock", "", "AXGroup", "Search", box(600, 0, 300, 300)},
        {"field", "dock", "AXTextField", "", box(610, 40, 200, 30)},
        {"field2", "dock", "AXTextField", "", box(610, 80, 200, 30)}},
       "dock"},
      {"a hidden second field does not count",
       "search box",
       {500, 500},
       {{"dock", "", "AXGroup", "Search", box(600, 0, 300, 300)},
        {"field", "dock", "AXTextField", "", box(610, 40, 200, 30)},
        {"field2", "dock", "AXTextField", "", box(610, 80, 200, 30), true}},
       "field"},
      {"without a text-input word the dock is what is named",
       "Search",
       {500, 500},
       {{"dock", "", "AXGroup", "Search", box(600, 0, 300, 300)},
        {"field", "dock", "AXTextField", "", box(610, 40, 200, 30)}},
       "dock"},
      {"a matching input beats the dock by rank",
       "search box",
       {500, 500},
       {{"dock", "", "AXGroup", "Search", box(600, 0, 300, 300)},
        {"field", "dock", "AXTextField", "", box(610, 40, 200, 30)},
        {"query", "", "AXTextField", "Search the web", box(0, 700, 200, 30)}},
       "query"},
  };
  for (const PassingCase& c : cases) EXPECT_EQ(located(c), c.expected) << c.rule;
}

TEST_F(ChosenControlTest, AHugeContainerIsNoFormToPassWithin) {
  const int window = desk().add_window(app, "Big", box(0, 0, 1000, 800));
  const int dock = desk().add(window, "AXGroup", "Search", box(0, 0, 1000, 800));
  // Exactly the limit: the buttons take queue places 0 to 299, so the field at place 300 is where
  // the walk gives up. With one button fewer it would be reached, and the choice would pass to it.
  for (int i = 0; i < kMaxPassingWalk; ++i) desk().add(dock, "AXButton", "", box(0, 0, 5, 5));
  desk().add(dock, "AXTextField", "", box(10, 10, 200, 30));
  EXPECT_EQ(run({"smart-locate", "500", "500", "search box"}), 0);
  // This is the dock's own centre; the field's would be (110, 25).
  EXPECT_NE(sim.output.find("\"x\":500.00,\"y\":400.00,"), std::string::npos) << sim.output;

  // Nor is a label's container of hundreds of elements searched for the field beside it.
  const int grid = desk().add_window(app, "Grid", box(0, 0, 1000, 800));
  desk().add(grid, "AXStaticText", "Replace with:", box(10, 10, 100, 20));
  // With the label and the field the window has 302 children, over the limit of 300, so the
  // passing ends before any of them is looked at.
  for (int i = 0; i < kMaxPassingWalk; ++i) desk().add(grid, "AXButton", "", box(0, 0, 5, 5));
  // Its place, 10 px right of the label on the same line, would qualify in a small window, so the
  // container's size alone keeps the label chosen.
  desk().add(grid, "AXTextField", "", box(120, 5, 300, 30));
  // Drops the dock's result, so that the check below reads the second search alone.
  sim.output.clear();
  EXPECT_EQ(run({"smart-locate", "500", "500", "Replace with"}), 0);
  // The label's centre: 10 + 100 / 2 and 10 + 20 / 2.
  EXPECT_NE(sim.output.find("\"x\":60.00,\"y\":20.00,"), std::string::npos) << sim.output;
}

}  // namespace
}  // namespace tapdeck
