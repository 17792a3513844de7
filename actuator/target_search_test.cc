/*
 * Checks the element search against a simulated desktop: how a text meets a target, which
 * candidate wins, what counts as on screen, and where the budget and the deadline stop the walk. A
 * test adds elements under the fixture's window, runs search(), and reads the outcome through
 * chosen() and nearby(), which turn the run's references and label slots into element numbers and
 * short strings. The simulated accessibility service also records requests, so some tests assert
 * what was read, how often and in what order. Searches within one test share the desktop and the
 * clock, so the order of changes and searches matters.
 */
#include "target_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "sim/sim_test_fixture.h"
#include "smart_action.h"
#include "unicode_text.h"

namespace tapdeck {
namespace {

// Takes the origin first and the size second: box(190, 10, 80, 30) has its centre at (230, 25),
// and it is to such centres that the tests measure distances.
Rect box(double x, double y, double width, double height) {
  return Rect{{x, y}, {width, height}};
}

// Starts a test with one application and one 1000 by 800 window at the origin. Tests that run a
// table of cases put a new window into `window` for each case, so the elements of earlier cases
// are not in the tree that search() walks.
class SearchTreeTest : public SimActuatorTest {
 protected:
  void SetUp() override {
    app = desk().add_application("App");
    window = desk().add_window(app, "Main", box(0, 0, 1000, 800));
  }

  SimDesktop& desk() { return sim.desktop(); }

  // One search of the window for `target`, the reference point being (x, y).
  SearchRun search(const std::string& target, double x, double y, int visited_before = 0) {
    // The run is filled in by hand, so a test can start with part of the budget already spent
    // (visited_before). The deadline comes from the simulated clock, which moves with the request
    // costs a test sets and not with real time.
    SearchRun run;
    run.target = read_search_target(target);
    run.wants_text_input = target_wants_text_input(target);
    run.x = x;
    run.y = y;
    run.visited_count = visited_before;
    run.deadline_ms = sim.clock.milliseconds() + kSearchTimeMs;
    // search_tree only borrows the root, so this owner has to live until the call returns. The run
    // may outlive it, because the best element is held by an owner of its own.
    OwnedElement root(sim.sim_accessibility, sim.sim_accessibility.copy_reference_to(window));
    search_tree(sim, root.get(), run);
    return run;
  }

  // Maps the owned reference back to the number that desk().add() returned, so results compare as
  // plain integers. An empty best element gives kSimNoElement.
  int chosen(const SearchRun& run) {
    return run.best.element ? sim.sim_accessibility.element_of(run.best.element.get())
                            : kSimNoElement;
  }

  // Writes each slot as "label@distance" with the fraction cut off, so a distance of 7.07 reads
  // "@7". The slots keep their own order, which is not sorted by distance; the tests on replacing
  // and merging labels rely on that.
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
    // Examining an element includes asking for its children, even for a leaf, so a count of zero
    // shows that the walk never reached the element.
    int count = 0;
    for (const std::string& what : sim.sim_accessibility.requests_on(element)) {
      count += what == kAXChildren;
    }
    return count;
  }

  int app = 0;
  // The root that search() starts from. Assigning another window here changes which tree later
  // searches see.
  int window = 0;
};

TEST_F(SearchTreeTest, MatchTestLooksBothWaysIgnoringCase) {
  // One button with one text attribute per case, so neither rank nor distance can influence the
  // result: the button is chosen if its text meets the target and nothing is chosen otherwise. The
  // limit of two UTF-16 units holds for a text found inside the target, not for an equal text,
  // which is why "A" matches "A" but not "A1".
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
    // A new window per case keeps a button that matched earlier from answering for this one.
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
    // The flags say which of the three candidates exist; `expected` names the one that must win
    // among them. Going down the table the best candidate is removed each time, which shows the
    // whole order: matching field, matching button, field without text, nothing.
    bool with_search_field, with_button, with_plain_field;
    const char* expected;
  };
  const RankCase cases[] = {{true, true, true, "field"},
                            {false, true, true, "button"},
                            {false, false, true, "plain"},
                            {false, false, false, "none"}};
  for (const RankCase& c : cases) {
    window = desk().add_window(app, "Case", box(0, 0, 1000, 800));
    // The value -10 marks a candidate that was not added. It must differ from kSimNoElement, or a
    // search that finds nothing would read as "field" instead of "none".
    int field = -10, button = -10, plain = -10;
    // The plain field is added first, so it is also met first in the walk. The search field
    // winning over it therefore comes from its rank and not from its place among the children.
    if (c.with_plain_field) plain = desk().add(window, "AXTextArea", "", box(900, 700, 80, 20));
    if (c.with_search_field) {
      field = desk().add(window, "AXSearchField", "", box(800, 700, 80, 20));
      desk().set_text(field, kAXPlaceholderValue, "Search");
    }
    if (c.with_button) button = desk().add(window, "AXButton", "Search", box(0, 0, 40, 40));
    // The point (20, 20) is the centre of the button, at distance 0, while the centre of the
    // search field is (840, 710), about 1072 away.
    const int got = chosen(search("search box", 20, 20));
    const std::string name = got == field    ? "field"
                             : got == button ? "button"
                             : got == plain  ? "plain"
                                             : "none";
    EXPECT_EQ(name, c.expected);
  }
}

// One small window per case: which of its elements a person's words choose.
TEST_F(SearchTreeTest, ChoosesTheElementAPersonMeans) {
  // One element of a case: `name` is the label the expectation uses, `attribute` is the single
  // place where the element carries its text.
  struct Candidate {
    const char* name;
    std::string_view role;
    std::string_view attribute;
    std::string text;
    Rect frame;
  };
  struct ChoiceCase {
    // The sentence printed when the case fails. `expected` holds the name of a candidate, or
    // "none" when nothing may be chosen.
    const char* rule;
    std::string target;
    Point point;
    std::vector<Candidate> elements;
    const char* expected;
  };
  // Most cases set the rule against distance: the candidate that must lose lies nearer. In the
  // first one (230, 25) is the centre of "Save", at distance 0, and "Don't Save" is 180 away, yet
  // it wins because equal text comes before text contained in the target. In the last one the
  // outside button starts at x = 1000, exactly at the window's right edge, so no part of it is
  // visible; the other is cut to 100 by 100 and stays a candidate.
  const ChoiceCase cases[] = {
      {"an equal text beats a nearer one that is contained in the target",
       "Don't Save",
       {230, 25},
       {{"dont", "AXButton", kAXTitle, "Don't Save", box(10, 10, 80, 30)},
        {"cancel", "AXButton", kAXTitle, "Cancel", box(100, 10, 80, 30)},
        {"save", "AXButton", kAXTitle, "Save", box(190, 10, 80, 30)}},
       "dont"},
      {"typographic apostrophe reads like the ASCII one",
       "Don't Save",
       {230, 25},
       {{"message", "AXStaticText", kAXTitle, "Save changes to \u201cA\u201d?",
         box(10, 50, 300, 20)},
        {"dont", "AXButton", kAXTitle, "Don\u2019t Save", box(10, 10, 80, 30)},
        {"save", "AXButton", kAXTitle, "Save", box(190, 10, 80, 30)}},
       "dont"},
      {"equal beats a nearer text that contains the target",
       "+",
       {20, 20},
       {{"pi", "AXButton", kAXDescription, "Pi [Ctrl+P]", box(0, 0, 40, 40)},
        {"plus", "AXButton", kAXTitle, "+", box(200, 0, 40, 40)}},
       "plus"},
      {"a key beats a nearer history row that contains it",
       "7",
       {20, 20},
       {{"row", "AXStaticText", kAXTitle, "7+8", box(0, 0, 200, 40)},
        {"seven", "AXButton", kAXTitle, "7", box(0, 300, 40, 40)}},
       "seven"},
      {"containing the target beats being contained in it",
       "Save changes",
       {20, 20},
       {{"save", "AXButton", kAXTitle, "Save", box(0, 0, 40, 40)},
        {"title", "AXStaticText", kAXTitle, "Save changes to the document?", box(0, 300, 300, 20)}},
       "title"},
      {"the shorter distance decides within equal quality",
       "Clear",
       {20, 20},
       {{"far", "AXButton", kAXTitle, "Clear all", box(0, 300, 40, 40)},
        {"near", "AXButton", kAXDescription, "Clear entry", box(0, 0, 40, 40)}},
       "near"},
      {"a described key equal to the target beats one whose text is in it",
       "Clear all",
       {20, 20},
       {{"c", "AXButton", kAXDescription, "Clear", box(0, 0, 40, 40)},
        {"ac", "AXButton", kAXDescription, "Clear all", box(0, 300, 40, 40)}},
       "ac"},
      {"a text inside the target counts only as whole words",
       "Simple Mode",
       {20, 20},
       {{"mod", "AXButton", kAXTitle, "Mod", box(0, 0, 40, 40)}},
       "none"},
      {"Send message still matches Send when nothing better exists",
       "Send message",
       {20, 20},
       {{"send", "AXButton", kAXTitle, "Send", box(300, 300, 40, 40)}},
       "send"},
      {"A1 does not match A",
       "A1",
       {20, 20},
       {{"a", "AXButton", kAXTitle, "A", box(0, 0, 40, 40)}},
       "none"},
      {"white space runs, no-break spaces and the ends read as one space",
       " Save\u00a0\u00a0as ",
       {20, 20},
       {{"save", "AXButton", kAXTitle, "Save", box(0, 0, 40, 40)},
        {"save_as", "AXButton", kAXTitle, "Save  As\t", box(0, 300, 40, 40)}},
       "save_as"},
      {"the ellipsis reads as three dots",
       "Save As...",
       {20, 20},
       {{"save", "AXButton", kAXTitle, "Save", box(0, 0, 40, 40)},
        {"save_as", "AXMenuItem", kAXTitle, "Save As\u2026", box(0, 300, 40, 40)}},
       "save_as"},
      {"search box: the field's placeholder holds the words beside the keyword",
       "search box",
       {20, 20},
       {{"button", "AXButton", kAXTitle, "Search", box(0, 0, 40, 40)},
        {"field", "AXTextField", kAXPlaceholderValue, "Search products", box(0, 300, 200, 30)}},
       "field"},
      {"the placeholder named whole beats a nearer button named in part",
       "Search products",
       {20, 20},
       {{"button", "AXButton", kAXTitle, "Search", box(0, 0, 40, 40)},
        {"field", "AXTextField", kAXPlaceholderValue, "Search products", box(0, 300, 200, 30)}},
       "field"},
      {"search box: a field with placeholder Search over a button under the point",
       "search box",
       {20, 20},
       {{"button", "AXButton", kAXTitle, "Search", box(0, 0, 40, 40)},
        {"field", "AXSearchField", kAXPlaceholderValue, "Search", box(900, 700, 80, 20)}},
       "field"},
      {"an article before the keyword's words is left out",
       "the email input",
       {20, 20},
       {{"name", "AXTextField", kAXPlaceholderValue, "Name", box(0, 0, 200, 30)},
        {"email", "AXTextField", kAXPlaceholderValue, "Email address", box(0, 300, 200, 30)}},
       "email"},
      {"a target that is only a keyword takes the nearest field",
       "text field",
       {20, 20},
       {{"far", "AXTextField", kAXPlaceholderValue, "Email", box(0, 300, 200, 30)},
        {"near", "AXTextField", kAXPlaceholderValue, "Name", box(0, 0, 200, 30)}},
       "near"},
      {"Chinese search box",
       "搜索框",
       {20, 20},
       {{"button", "AXButton", kAXTitle, "搜索", box(0, 0, 40, 40)},
        {"field", "AXTextField", kAXPlaceholderValue, "搜索商品", box(0, 300, 200, 30)}},
       "field"},
      {"an element wholly outside the window is not on screen",
       "Apply",
       {20, 20},
       {{"outside", "AXButton", kAXTitle, "Apply", box(1000, 0, 40, 40)},
        {"inside", "AXButton", kAXTitle, "Apply", box(900, 700, 200, 200)}},
       "inside"},
  };
  for (const ChoiceCase& c : cases) {
    window = desk().add_window(app, "Case", box(0, 0, 1000, 800));
    std::vector<std::pair<int, std::string>> names;
    for (const Candidate& candidate : c.elements) {
      // Added with an empty title, so that the case's attribute alone carries the text. A title
      // case simply sets it again through set_text.
      const int element = desk().add(window, candidate.role, "", candidate.frame);
      desk().set_text(element, candidate.attribute, candidate.text);
      names.emplace_back(element, candidate.name);
    }
    const int got = chosen(search(c.target, c.point.x, c.point.y));
    // Stays "none" when nothing was chosen, since kSimNoElement is not among the recorded
    // elements.
    std::string name = "none";
    for (const auto& [element, known] : names) {
      if (element == got) name = known;
    }
    EXPECT_EQ(name, c.expected) << c.rule;
  }
}

// A file dialog's list has a "Name" column header near the point; its "Name:" label titles
// the file-name entry further away.
TEST_F(SearchTreeTest, AtEqualQualityAnElementThatOnlyShowsTheTextComesLast) {
  // The point (400, 320) lies 7.5 from the centre of the near element and about 327 from that of
  // the entry, so the entry can win only through a rule that comes before distance. For the target
  // "Name" the header is an equal match, and quality is compared before the show-only rule; the
  // entry must therefore count as equal too, despite the colon in "Name:".
  struct ShownCase {
    const char* rule;
    std::string target;
    std::string_view near_role;
    std::string_view near_subrole;
    std::string near_text;
    const char* expected;
  };
  const ShownCase cases[] = {
      {"a column header gives way to the entry its text titles", "Name", "AXButton",
       kAXSortButtonSubrole, "Name", "entry"},
      {"so does it for words the target holds", "file name", "AXButton", kAXSortButtonSubrole,
       "Name", "entry"},
      {"a static text gives way too", "Name", "AXStaticText", "", "Name", "entry"},
      {"a button that acts is no mere text: the nearer wins", "Name", "AXButton", "", "Name",
       "near"},
      {"quality comes first: an equal header beats an entry that contains the target", "Nam",
       "AXButton", kAXSortButtonSubrole, "Nam", "near"},
  };
  for (const ShownCase& c : cases) {
    window = desk().add_window(app, "Save", box(0, 0, 1000, 800));
    const int label = desk().add(window, "AXStaticText", "Name:", box(10, 10, 50, 20));
    // The entry has no text of its own. It meets the target through the label that the title
    // attribute below points to.
    const int entry = desk().add(window, "AXTextField", "", box(70, 5, 400, 30));
    desk().set_attribute(entry, kAXTitleUIElement, SimAttribute{true, SimValue::of_element(label)});
    const int near = desk().add(window, c.near_role, c.near_text, box(200, 300, 400, 25));
    // Only the header cases have a subrole. The same role and text without it stands for a button
    // that acts, and then the shorter distance decides.
    if (!c.near_subrole.empty()) desk().set_text(near, kAXSubrole, c.near_subrole);
    const int got = chosen(search(c.target, 400, 320));
    EXPECT_EQ(got == entry  ? "entry"
              : got == near ? "near"
                            : "other",
              std::string(c.expected))
        << c.rule;
  }
}

TEST_F(SearchTreeTest, HiddenElementsAndWhatTheyHoldAreNeitherChosenNorNearby) {
  // The hidden item and the hidden button both equal the target and lie close to the point, while
  // the shown text only contains it and is about 874 away. The shown text can win only if the
  // hidden ones are left out altogether, and at that distance it is no nearby label either, so the
  // list stays empty.
  const int menu = desk().add(window, "AXMenu", "", box(0, 0, 200, 100));
  const int item = desk().add(menu, "AXMenuItem", "Simple", box(0, 0, 200, 20));
  const int hidden_button = desk().add(window, "AXButton", "Simple", box(0, 30, 40, 20));
  const int shown = desk().add(window, "AXStaticText", "Simple mode", box(600, 600, 90, 20));
  desk().set_hidden(menu, true);
  desk().set_hidden(hidden_button, true);
  const SearchRun run = search("Simple", 10, 10);
  EXPECT_EQ(chosen(run), shown);
  EXPECT_EQ(nearby(run), std::vector<std::string>{});
  EXPECT_EQ(examined(item), 0) << "the inside of a hidden menu is not walked";
  AccessibilityService& ax = sim.sim_accessibility;
  // The hit test at the same point has to agree with the walk: it passes through the hidden menu
  // and button to the window behind them.
  OwnedElement system_wide(ax, ax.create_system_wide_element());
  OwnedElement hit(ax, ax.copy_element_at_position(system_wide.get(), 10, 10));
  EXPECT_EQ(sim.sim_accessibility.element_of(hit.get()), window) << "nor hit";

  // Showing the menu makes its item eligible again, although nothing was changed on the item
  // itself. The button is still hidden and cannot compete.
  desk().set_hidden(menu, false);
  EXPECT_EQ(chosen(search("Simple", 10, 10)), item);
}

TEST_F(SearchTreeTest, OnlyThePartInsideEveryAncestorIsOnScreen) {
  // Each case: one container (its role and frame, none when it has none) under the window,
  // holding "Target", and the part of Target that is on screen (none: not chosen, not nearby).
  struct ClipCase {
    // Besides naming the case in a failure, the text selects the shape of the tree: the loop looks
    // at how it starts. Rewording a "a popover" or "a popup" case changes what is tested.
    const char* what;
    const char* role;
    std::optional<Rect> container;
    Rect target;
    std::optional<Rect> visible;
  };
  // The visible part is the overlap with the containers that clip. The half-scrolled target spans
  // y 150 to 250 in a viewport that ends at 200, which leaves a height of 50. The sliver spans y
  // 20 to 40 in a group that ends at 21, which leaves a height of exactly 1, and a part must be
  // larger than that. In the last case window and group together leave 50 by 50.
  const ClipCase cases[] = {
      {"GTK 4 revealer slid shut: zero height", "AXGroup", box(0, 46, 350, 0), box(17, 18, 316, 24),
       std::nullopt},
      {"Qt closed drop-down: the list is 0x0", "AXList", box(0, 0, 0, 0), box(0, 50, 756, 25),
       std::nullopt},
      {"scrolled half out of its viewport", "AXScrollArea", box(0, 100, 200, 100),
       box(0, 150, 100, 100), box(0, 150, 100, 50)},
      {"scrolled wholly out", "AXScrollArea", box(0, 100, 200, 100), box(0, 210, 100, 20),
       std::nullopt},
      {"a sliver of one point is no visible part", "AXGroup", box(0, 0, 200, 21),
       box(0, 20, 100, 20), std::nullopt},
      {"a container whose frame cannot be read bounds nothing", "AXGroup", std::nullopt,
       box(10, 10, 80, 20), box(10, 10, 80, 20)},
      {"a menu's frame is its title; its items pop up", "AXMenu", box(0, 0, 40, 20),
       box(0, 30, 100, 25), box(0, 30, 100, 25)},
      {"a combo box's list pops up below it", "AXComboBox", box(0, 0, 100, 25), box(0, 50, 100, 25),
       box(0, 50, 100, 25)},
      {"a popover hangs from its button (GTK 4: a plain child)", "AXButton", box(0, 0, 50, 20),
       box(0, 30, 100, 100), box(0, 30, 100, 100)},
      {"a popup window hangs from anything", "AXGroup", box(0, 0, 50, 20), box(0, 30, 100, 100),
       box(0, 30, 100, 100)},
      {"inside the window only", "AXGroup", box(900, 700, 300, 300), box(950, 750, 100, 100),
       box(950, 750, 50, 50)},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.what);
    window = desk().add_window(app, "Main", box(0, 0, 1000, 800));
    const int container = desk().add(window, c.role, "", c.container);
    const std::string_view what(c.what);
    const bool popover = what.starts_with("a popover");
    const bool popup = popover || what.starts_with("a popup");
    // The popup cases put one more element between container and target, with the target's own
    // frame, so that it clips nothing itself. Without it the target would be a direct child of the
    // container.
    const int parent =
        popup ? desk().add(container, popover ? "AXGroup" : "AXWindow", "", c.target) : container;
    const int target = desk().add(parent, "AXButton", "Target", c.target);
    const SearchRun run = search("Target", 0, 0);
    EXPECT_EQ(chosen(run), c.visible ? target : kSimNoElement);
    // Derives whether a nearby label is expected from the limits on height and distance. The
    // height is that of the whole frame, not of its visible part. The last case is chosen but not
    // nearby: the centre of its visible part is (975, 775), far beyond 260.
    EXPECT_EQ(nearby(run).empty(), !c.visible || c.target.size.height > kNearbyMaxHeight ||
                                       run.best.distance > kNearbyMaxDistance);
    // The checks below read the expected part and the best element's rectangles, which mean
    // something only when both exist. The expectations above do not end the test when they fail,
    // so a missing element must be skipped here.
    if (!c.visible || !run.best.element) continue;
    EXPECT_EQ(run.best.frame.origin.y, c.target.origin.y) << "the frame is the element's own";
    EXPECT_EQ(run.best.visible.origin.x, c.visible->origin.x);
    EXPECT_EQ(run.best.visible.origin.y, c.visible->origin.y);
    EXPECT_EQ(run.best.visible.size.width, c.visible->size.width);
    EXPECT_EQ(run.best.visible.size.height, c.visible->size.height);
  }
}

TEST_F(SearchTreeTest, WebContentIsBoundedByItsViewportOnly) {
  // A box of zero height shows what overflows it (CSS): only the document clips.
  const int page = desk().add(window, "AXWebArea", "", box(0, 100, 500, 300));
  // Zero height, like the revealer that hides its content in the clipping test above. Here it must
  // not hide the button, because the group lies inside a web area.
  const int empty_box = desk().add(page, "AXGroup", "", box(0, 100, 500, 0));
  const int inside = desk().add(empty_box, "AXButton", "Buy", box(10, 110, 80, 20));
  EXPECT_EQ(chosen(search("Buy", 0, 0)), inside);
  // The page ends at y = 400, so a button at 410 is outside it, though still well inside the 800
  // high window: the page has to do the clipping.
  desk().set_frame(inside, box(10, 410, 80, 20));
  EXPECT_EQ(chosen(search("Buy", 0, 0)), kSimNoElement) << "scrolled below the viewport";
}

TEST_F(SearchTreeTest, AnElementUnderAnotherWindowIsNotChosen) {
  // A GTK 3 menu is in the window's tree but drawn in a window of its own, over the toolbar.
  struct CoverCase {
    const char* what;
    Rect popup;
    bool toolbar_button_chosen;
  };
  const CoverCase cases[] = {
      {"the open menu covers the toolbar button", box(0, 25, 100, 100), false},
      {"the menu is open elsewhere", box(300, 25, 100, 100), true},
  };
  for (const CoverCase& c : cases) {
    SCOPED_TRACE(c.what);
    window = desk().add_window(app, "Editor", box(0, 0, 1000, 800));
    const int toolbar = desk().add(window, "AXToolbar", "", box(0, 30, 400, 30));
    const int button = desk().add(toolbar, "AXButton", "Save", box(0, 30, 60, 30));
    const int popup = desk().add(window, "AXWindow", "", c.popup);
    // The item lies 50 below the top of its popup. In the first case the popup spans (0, 25) to
    // (100, 125) and so covers (30, 45), the centre of the toolbar button; its item at y 75 to 100
    // is then the remaining match. In the second case the button is uncovered and at distance 0.
    const Rect item_frame = box(c.popup.origin.x, c.popup.origin.y + 50, 100, 25);
    const int item = desk().add(popup, "AXMenuItem", "Save", item_frame);
    const SearchRun run = search("Save", 30, 45);
    EXPECT_EQ(chosen(run), c.toolbar_button_chosen ? button : item);
  }

  // Another application's window over the only match: nothing is chosen.
  window = desk().add_window(app, "Back", box(0, 0, 400, 300));
  // The centre of this button, (40, 25), lies inside the 200 by 200 window added after it, which
  // is in front. The covering window belongs to another application and holds no match, so no
  // other candidate remains.
  desk().add(window, "AXButton", "Apply", box(10, 10, 60, 30));
  const int other = desk().add_application("Other");
  desk().add_window(other, "Front", box(0, 0, 200, 200));
  EXPECT_EQ(chosen(search("Apply", 40, 25)), kSimNoElement);
}

TEST_F(SearchTreeTest, OnlyAnElementThatWouldBeChosenIsTestedForCover) {
  // The order matters: the nearest equal match comes first and is the best when the others are
  // compared with it. With `far` ahead of it, `far` would be the best for a while and would be
  // tested for cover as well.
  const int near = desk().add(window, "AXButton", "Save", box(0, 0, 60, 30));
  const int far = desk().add(window, "AXButton", "Save", box(500, 0, 60, 30));
  const int partial = desk().add(window, "AXButton", "Save as", box(0, 40, 60, 30));
  EXPECT_EQ(chosen(search("Save", 0, 0)), near);
  // Counts the cover tests recorded for an element.
  auto tests = [&](int element) {
    const std::vector<std::string> asked = sim.sim_accessibility.requests_on(element);
    return std::count(asked.begin(), asked.end(), "covered-test");
  };
  EXPECT_EQ(tests(near), 1);
  EXPECT_EQ(tests(far), 0) << "farther than the best";
  EXPECT_EQ(tests(partial), 0) << "a worse match";
}

TEST_F(SearchTreeTest, NearbyLabelsThatReadAlikeAreOne) {
  // Typographic and plain apostrophe, case, doubled and trailing spaces all fold away, so the
  // first two labels share one slot. It keeps the spelling of the first and the smaller distance,
  // here 0 instead of 100.
  desk().add(window, "AXButton", "Don\u2019t Save", box(0, 0, 40, 20));
  desk().add(window, "AXButton", "don't  save ", box(100, 0, 40, 20));
  desk().add(window, "AXButton", "Save", box(0, 100, 40, 20));
  EXPECT_EQ(nearby(search("zzz", 20, 10)),
            (std::vector<std::string>{"Don\u2019t Save@0", "Save@100"}));
}

// An entry without a name of its own, titled by the label beside it.
TEST_F(SearchTreeTest, LabelledControlIsChosenForItsLabelsText) {
  // Runs with the label before and after its entry among the children, because the walk may meet
  // either one first and the result must not depend on that.
  for (const bool label_first : {true, false}) {
    window = desk().add_window(app, "Form", box(0, 0, 1000, 800));
    int label = kSimNoElement;
    if (label_first) label = desk().add(window, "AXStaticText", "Name:", box(0, 0, 60, 20));
    const int entry = desk().add(window, "AXTextField", "", box(300, 0, 200, 20));
    if (!label_first) label = desk().add(window, "AXStaticText", "Name:", box(0, 0, 60, 20));
    desk().set_attribute(entry, kAXTitleUIElement, SimAttribute{true, SimValue::of_element(label)});
    // A placeholder that shares no word with the targets, so the entry can be found through its
    // label alone.
    desk().set_text(entry, kAXPlaceholderValue, "Jane Doe");
    EXPECT_EQ(chosen(search("Name", 10, 10)), entry) << label_first;
    EXPECT_EQ(chosen(search("name input", 10, 10)), entry) << label_first;
    // A target that matches nothing leaves just the nearby labels. The label's centre is 20 from
    // the point; the entry's is 390 away, beyond the limit of 260, so "Name:" is listed once.
    const SearchRun run = search("zzz", 10, 10);
    EXPECT_EQ(nearby(run), (std::vector<std::string>{"Name:@20"})) << label_first;
  }
}

// A combo box named after its current item, titled by the label beside it.
TEST_F(SearchTreeTest, LabelThatTitlesAShownControlGivesWayToIt) {
  const int label = desk().add(window, "AXStaticText", "Encoding:", box(0, 0, 60, 20));
  const int combo = desk().add(window, "AXComboBox", "Default (UTF-8)", box(300, 0, 200, 20));
  const int hidden = desk().add(window, "AXComboBox", "", box(300, 40, 200, 20));
  desk().set_hidden(hidden, true);
  // The first list puts a member that is no element and a hidden control before the usable one:
  // both must be passed over without ending the search for a control. The second list has no
  // usable control, and the label must stay chosen.
  for (const std::vector<int>& titled :
       {std::vector<int>{kSimNotElementMember, hidden, combo}, std::vector<int>{hidden}}) {
    desk().set_attribute(label, kAXServesAsTitleForUIElements,
                         SimAttribute{true, SimValue::array(titled)});
    SearchRun run = search("Encoding", 10, 10);
    // The search itself still picks the label, as the combo box's own text does not match. The
    // change of choice is a separate step that has to run after the search.
    EXPECT_EQ(chosen(run), label);
    prefer_titled_control(sim.sim_accessibility, run);
    const int expected = titled.back() == combo ? combo : label;
    EXPECT_EQ(chosen(run), expected);
    if (expected == combo) {
      EXPECT_EQ(run.best.frame.origin.x, 300);
      // The distance is measured again for the new choice: the combo box's centre is (400, 10),
      // which is 390 from the point, where the label was at 20.
      EXPECT_DOUBLE_EQ(run.best.distance, 390);
    }
  }
}

TEST_F(SearchTreeTest, WithoutKeywordFieldsCountOnlyWhenTheyMatch) {
  desk().add(window, "AXTextField", "", box(0, 0, 40, 20));
  // Searched before the other two elements exist: a field without text lies close to the point,
  // but the target does not name a text input, so it is no candidate.
  EXPECT_EQ(chosen(search("Name", 10, 10)), kSimNoElement);
  const int far_button = desk().add(window, "AXButton", "Name", box(500, 500, 40, 20));
  const int near_field = desk().add(window, "AXTextField", "Name", box(100, 0, 40, 20));
  // The field is 110 from this point and the button about 714. From the second point the button is
  // at distance 0 and wins, so for this target a matching field has no advantage over a button.
  EXPECT_EQ(chosen(search("Name", 10, 10)), near_field);
  EXPECT_EQ(chosen(search("Name", 520, 510)), far_button);
}

TEST_F(SearchTreeTest, EqualRankAndDistanceKeepTheFirstInBreadthFirstOrder) {
  // deep sits one level further down but comes first among the window's children.
  const int group = desk().add(window, "AXGroup", "", box(0, 0, 1000, 400));
  // The centres are (100, 100) and (300, 100). From x = 200 both are 100 away and the shallower
  // one, met first, is kept. From x = 199 the distances are 99 and 101, and the later but nearer
  // one takes over.
  const int deep = desk().add(group, "AXButton", "OK", box(80, 90, 40, 20));
  const int shallow = desk().add(window, "AXButton", "OK", box(280, 90, 40, 20));
  EXPECT_EQ(chosen(search("OK", 200, 100)), shallow);
  EXPECT_EQ(chosen(search("OK", 199, 100)), deep) << "a strictly smaller distance wins";
  desk().add(window, "AXButton", "OK", box(280, 90, 40, 20));  // a twin of shallow
  EXPECT_EQ(chosen(search("OK", 300, 100)), shallow);
}

TEST_F(SearchTreeTest, ChosenElementHasNoDistanceLimitButNeedsAUsableFrame) {
  // Large enough to hold the button at (5000, 5000), which would lie outside the usual window and
  // not be on screen.
  window = desk().add_window(app, "Wide", box(0, 0, 6000, 6000));
  const int far = desk().add(window, "AXButton", "Apply", box(5000, 5000, 40, 20));
  const SearchRun run = search("Apply", 0, 0);
  EXPECT_EQ(chosen(run), far);
  EXPECT_EQ(run.best.rank, 0);
  EXPECT_DOUBLE_EQ(run.best.distance, std::hypot(5020, 5010));

  // Both sides must be greater than 1, so a side of exactly 1 already makes the frame unusable,
  // however long the other side is.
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
  // Each case overrides one attribute of a button that is otherwise usable; the first touches
  // neither position nor size and serves as the control. A value that comes with a failed read is
  // ignored even if it has the right kind, and a size in place of a position is refused.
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
    // No real frame has these values, so an output that was written to in spite of an unusable
    // frame is noticed.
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
  // Reaches past the origin on the upper left, so that frames starting at y = -5 are not cut by
  // the window and their centres lie exactly at y = 0. The "Edge" case needs this, as its distance
  // must be 260 and no more.
  desk().set_frame(window, box(-500, -500, 1500, 1500));
  desk().add(window, "AXButton", "Tall", box(0, 0, 10, 141));
  // The limits are inclusive: a height of 140, a distance of 260 and a label of 60 units are kept,
  // while 141, 261 and 61 are dropped.
  desk().add(window, "AXButton", "High", box(0, 0, 10, 140));
  desk().add(window, "AXButton", "Far", box(260, 0, 0, 0));
  desk().add(window, "AXButton", "Edge", box(255, -5, 10, 10));  // centre exactly 260 away
  desk().add(window, "AXButton", "Beyond", box(256, -5, 10, 10));
  desk().add(window, "AXButton", sixty, box(0, 0, 10, 10));
  desk().add(window, "AXButton", sixty + "y", box(0, 0, 10, 10));
  // Three spellings of one label at distances 105, 55 and 155. The slot keeps the first spelling
  // and takes the smallest distance, which gives "Save@55"; the farther repeat changes nothing.
  desk().add(window, "AXButton", "Save", box(100, -5, 10, 10));
  desk().add(window, "AXButton", "save", box(50, -5, 10, 10));
  desk().add(window, "AXButton", "SAVE", box(150, -5, 10, 10));
  desk().add(window, "AXGroup", "", box(0, 0, 10, 10));
  const SearchRun run = search("nothing matches this", 0, 0);
  // The window itself is 1500 high; "Far" has no usable frame.
  EXPECT_EQ(nearby(run),
            (std::vector<std::string>{"High@70", "Edge@260", sixty + "@7", "Save@55"}));
}

TEST_F(SearchTreeTest, TheChoiceIsMadeBeforeTheFramesOfNearbyLabelsAreRead) {
  // The frames that only the nearby labels need come after every element has been examined
  // for the choice, so a deadline that ends the run while they are read leaves the choice.
  const int near = desk().add(window, "AXButton", "Near", box(10, 10, 20, 10));
  // The group puts two more elements a level below "Near". If labels were collected during the
  // walk for the choice, the frame of "Near" would be read before the children of "Other" and
  // "Target" were asked for.
  const int group = desk().add(window, "AXGroup", "", box(0, 0, 500, 500));
  const int other = desk().add(group, "AXButton", "Other", box(40, 10, 20, 10));
  const int target = desk().add(group, "AXButton", "Target", box(400, 400, 20, 10));
  const SearchRun run = search("Target", 0, 0);
  EXPECT_EQ(chosen(run), target);
  EXPECT_EQ(nearby(run), (std::vector<std::string>{"Near@25", "Other@52"}));
  const std::vector<SimRequest>& requests = sim.sim_accessibility.requests;
  std::size_t last_choice_read = 0;
  // Starts past the last index to mean that no such read was found. The first comparison at the
  // end would hold in that case too, so the second one is needed to show that a read took place.
  std::size_t first_nearby_frame = requests.size();
  for (std::size_t index = 0; index < requests.size(); ++index) {
    const SimRequest& request = requests[index];
    if (request.what == kAXChildren) last_choice_read = index;
    // Neither element matches the target, so the choice never needs their frames, and a position
    // read on them can come only from collecting labels.
    if ((request.element == near || request.element == other) && request.what == kAXPosition) {
      first_nearby_frame = std::min(first_nearby_frame, index);
    }
  }
  EXPECT_LT(last_choice_read, first_nearby_frame);
  EXPECT_LT(first_nearby_frame, requests.size());
}

TEST_F(SearchTreeTest, NinthLabelReplacesTheFarthestOnlyWhenStrictlyNearer) {
  // These eight fill the slots, and 200 occurs twice, in slots 2 and 4. Of two equally far slots
  // the earlier is replaced first, and a new label takes over the slot it replaces, which is why
  // "Near" and "Next" appear in the middle of the list.
  const double distances[] = {100, 30, 200, 50, 200, 60, 70, 80};
  for (int i = 0; i < 8; ++i) {
    // Puts the centre of the box distances[i] to the right of the point.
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

  // Moves the match one element further, to the 3001st, which the budget no longer reaches.
  desk().set_text(children[2998], kAXTitle, "");
  desk().set_text(children[2999], kAXTitle, "Target");
  EXPECT_EQ(chosen(search("Target", 0, 0)), kSimNoElement);

  // A second search goes on with the count of the first.
  desk().set_text(children[1998], kAXTitle, "Second");
  // With 1000 already spent, 2000 remain: the window and children 0 to 1998. The next child is
  // just out of reach, as the second search shows.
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
  // Each request on this button takes 1000 ms of simulated time, so its second read already passes
  // the whole deadline of 1800 ms. The examination is finished all the same, and the button can
  // still be chosen.
  desk().set_request_cost(slow, 1000000);
  const SearchRun run = search("OK", 0, 0);
  EXPECT_EQ(chosen(run), slow);
  EXPECT_EQ(examined(nearer), 0);
  EXPECT_EQ(run.visited_count, 2);

  // The walk leaves the end of the deadline to the nearby labels.
  SearchRun late;
  late.target = read_search_target("OK");
  // Leaves 0.001 ms less than the reserve, so the walk stops before even the root is examined and
  // the count stays 0. That is what allows the same run to be used again below.
  late.deadline_ms = sim.clock.milliseconds() + kNearbyReserveMs - 0.001;
  OwnedElement root(sim.sim_accessibility, sim.sim_accessibility.copy_reference_to(window));
  search_tree(sim, root.get(), late);
  EXPECT_EQ(late.visited_count, 0);
  // Exactly the reserve is left, which still allows an element to be examined. Requests on the
  // window take no simulated time, so the slow button is begun as well; its cost then stops the
  // walk before the third element, which gives a count of 2.
  late.deadline_ms = sim.clock.milliseconds() + kNearbyReserveMs;
  search_tree(sim, root.get(), late);
  EXPECT_EQ(late.visited_count, 2) << "a deadline equal to the clock has not passed yet";
}

TEST_F(SearchTreeTest, TheNearbyLabelsHaveTheEndOfTheDeadline) {
  // A walk that reaches the end of the deadline leaves the reserve to the nearby labels of
  // what it examined; once the deadline itself has passed they are not read either.
  const int slow = desk().add(window, "AXButton", "Slow", box(10, 10, 20, 10));
  desk().add(window, "AXButton", "Target", box(20, 30, 20, 10));
  // Seven reads examine it (hidden, five texts, children): 1680 ms, inside the reserve.
  desk().set_request_cost(slow, 240000);
  // The walk must stop at 1800 - 150 = 1650 ms. At 1680 ms "Target" is therefore not examined, but
  // 120 ms remain before the deadline itself. "Slow" is begun within that time and is kept,
  // although reading its frame runs past the end.
  SearchRun run = search("Target", 0, 0);
  EXPECT_EQ(chosen(run), kSimNoElement);
  EXPECT_GT(sim.clock.milliseconds(), run.deadline_ms - kNearbyReserveMs);
  EXPECT_EQ(nearby(run), (std::vector<std::string>{"Slow@25"}));
}

TEST_F(SearchTreeTest, ChildrenThatAreNotElementsAreSkipped) {
  const int group = desk().add(window, "AXGroup", "", box(0, 0, 100, 100));
  const int first = desk().add(group, "AXButton", "Alpha", box(0, 0, 10, 10));
  const int second = desk().add(group, "AXButton", "Beta", box(0, 0, 10, 10));
  // A null member comes first and a member of another kind stands between the two buttons. "Beta"
  // is found only if both are skipped one by one and the rest of the list is still used.
  desk().set_attribute(
      group, kAXChildren,
      SimAttribute{true, SimValue::array({kSimNullMember, first, kSimNotElementMember, second})});
  EXPECT_EQ(chosen(search("Beta", 0, 0)), second);

  // The list is present but the read reports failure, so it must not be used. In the next step the
  // read succeeds but gives a single element instead of a list, which is not taken as a child
  // either.
  desk().set_attribute(group, kAXChildren, SimAttribute::failure_with(SimValue::array({second})));
  EXPECT_EQ(chosen(search("Beta", 0, 0)), kSimNoElement);
  desk().set_attribute(group, kAXChildren, SimAttribute{true, SimValue::of_element(second)});
  EXPECT_EQ(chosen(search("Beta", 0, 0)), kSimNoElement);
}

TEST_F(SearchTreeTest, FailingReadsOnlyRemoveWhatTheyWouldHaveGiven) {
  const int button = desk().add(window, "AXButton", "Print", box(0, 0, 40, 20));
  // The description fails and the help text is a number. Neither can supply a text, and neither
  // may keep the readable title from matching.
  desk().set_attribute(button, kAXDescription, SimAttribute::failure_with(SimValue::string("x")));
  desk().set_attribute(button, kAXHelp, SimAttribute{true, SimValue::number()});
  EXPECT_EQ(chosen(search("Print", 0, 0)), button);
  for (const char* name : {"AXTitle", "AXPosition", "AXSize"}) {
    // Replaces the previous name, so one attribute fails at a time. Without its title the button
    // has no text that matches; without position or size it has no usable frame. Either way
    // nothing can be chosen.
    sim.sim_accessibility.failing_attributes = {name};
    EXPECT_EQ(chosen(search("Print", 0, 0)), kSimNoElement) << name;
  }
}

}  // namespace
}  // namespace tapdeck
