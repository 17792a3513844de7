/*
 * Checks smart commands from the command line down to posted events, sleeps and the exact result
 * line, and checks the reading of targets on its own. The fixture builds a small mail window, and
 * tests add windows, failing attributes or slow requests to it before they call run(). What was
 * searched is judged by the requests the sim logged, and time limits by its virtual clock. Changes
 * to the fixture's frames or labels alter the coordinates and nearby lists expected throughout.
 */
#include "smart_action.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "sim/sim_test_fixture.h"
#include "unicode_text.h"

namespace tapdeck {
namespace {

using Events = std::vector<std::string>;

Rect box(double x, double y, double width, double height) {
  return Rect{{x, y}, {width, height}};
}

TEST(TargetWantsTextInputTest, AnyKeywordAnywhereIgnoringCase) {
  // Repeats the keyword table by hand, so an entry lost or mistyped there shows up here.
  for (const char* keyword :
       {"输入框",  "搜索框",   "文本框",     "输入栏",     "搜索栏",       "文字框",
        "輸入框",  "搜尋框",   "文字欄",     "搜索欄",     "搜尋欄",       "input",
        "textbox", "text box", "text field", "search box", "search field", "search bar",
        "입력",    "검색창",   "텍스트 필드"}) {
    EXPECT_TRUE(target_wants_text_input(keyword)) << keyword;
  }
  // Keywords inside longer text, in other letter cases, in a plural, and with a no-break space
  // beside a normal one between the words.
  for (const char* target :
       {"Search Field", "the input area", "搜索框里", "INPUT", "Inputs", "search\u00a0 box"}) {
    EXPECT_TRUE(target_wants_text_input(target)) << target;
  }
  // Half of a keyword is not enough: neither "search" nor "field" alone asks for a text input.
  for (const char* target : {"search", "text", "OK", "", "搜索", "field"}) {
    EXPECT_FALSE(target_wants_text_input(target)) << target;
  }
}

TEST(ReadSearchTargetTest, TextInputTargetsKeepTheWordsBesideTheKeyword) {
  struct WordsCase {
    const char* target;
    const char* input_words;
  };
  // The meaning takes the keyword's place where it stood: "搜索框里" turns into "搜索里". "Search" holds
  // no keyword, so its input words stay empty although the target has text.
  const WordsCase cases[] = {
      {"search box", "search"}, {"the Search Field", "search"},
      {"email input", "email"}, {"an input for notes", "for notes"},
      {"text field", ""},       {"Input", ""},
      {"搜索框里", "搜索里"},   {"검색창", "검색"},
      {"Search", ""},
  };
  for (const WordsCase& c : cases) {
    EXPECT_EQ(read_search_target(c.target).input_words, fold_for_reading(c.input_words))
        << c.target;
  }
  // Letter case, the curly apostrophe, doubled spaces and spaces at the ends must not make a
  // difference.
  EXPECT_EQ(read_search_target(" Don\u2019t  Save ").folded, fold_for_reading("don't save"));
}

// A mail window of 600 by 400 with a Send button centred at (40, 20) and a text field centred at
// (200, 112). The field has no title, only the placeholder "Search", and it has the focus.
class SmartActionTest : public SimActuatorTest {
 protected:
  void SetUp() override {
    app = desk().add_application("Mail");
    window = desk().add_window(app, "Inbox", box(0, 0, 600, 400));
    toolbar = desk().add(window, "AXToolbar", "", box(0, 0, 600, 40));
    send = desk().add(toolbar, "AXButton", "Send", box(10, 5, 60, 30));
    field = desk().add(window, "AXTextField", "", box(100, 100, 200, 24));
    desk().set_text(field, kAXPlaceholderValue, "Search");
    desk().focus(app, window, field);
  }

  SimDesktop& desk() { return sim.desktop(); }

  // Requests of the attributes a search reads on every element it examines.
  int examined(int element) {
    int count = 0;
    for (const std::string& what : sim.sim_accessibility.requests_on(element)) {
      // Adds 1 for a read of AXChildren and 0 for other requests; that read stands for one
      // examination of the element.
      count += what == kAXChildren;
    }
    return count;
  }

  int app = 0, window = 0, toolbar = 0, send = 0, field = 0;
};

// The focused part of the result line as SetUp() leaves the focus; the label comes from the
// placeholder.
const std::string kFocusedField = ",\"focused\":{\"role\":\"AXTextField\",\"label\":\"Search\"}";

TEST_F(SmartActionTest, ClickOnTheMatchThenPauseThenReport) {
  EXPECT_EQ(run({"smart-click", "300", "300", "send message"}), 0);
  // The point given is (300, 300), but the click lands on the button's centre: 10 + 60 / 2 = 40
  // and 5 + 30 / 2 = 20. The times are the sums of the sleeps before each event, 30000 and then
  // 30000 + 35000.
  EXPECT_EQ(posted(), (Events{"0 move 40.000,20.000", "30000 down 40.000,20.000 click 1",
                              "65000 up 40.000,20.000 click 1"}));
  // The last sleep is the pause before the report; it follows the button release and so shows in
  // no event time.
  EXPECT_EQ(sim.sleeps_us, (std::vector<std::uint32_t>{30000, 35000, 150000}));
  // The hit is read at the place that was clicked, not at the point given, and the matched button
  // is not repeated among the nearby labels.
  EXPECT_EQ(sim.output,
            "{\"action\":\"click\",\"method\":\"accessibility\",\"matched\":true,\"x\":40.00,"
            "\"y\":20.00,\"frame\":{\"x\":10.00,\"y\":5.00,\"width\":60.00,\"height\":30.00},"
            "\"hit\":{\"role\":\"AXButton\",\"label\":\"Send\"}" +
                kFocusedField + ",\"nearby\":[\"Search\"]}\n");
  EXPECT_EQ(sim.sim_accessibility.messaging_timeouts, (std::vector<float>{0.3f}));
}

TEST_F(SmartActionTest, ActsAtTheCentreOfThePartOnScreenAndReportsTheWholeFrame) {
  const int list = desk().add(window, "AXScrollArea", "", box(0, 200, 600, 100));
  // The button spans y 260 to 340 and the scroll area ends at 300, so the visible part is centred
  // at y 280 and the whole frame at 300.
  desk().add(list, "AXButton", "Archive", box(10, 260, 100, 80));
  EXPECT_EQ(run({"smart-locate", "0", "0", "Archive"}), 0);
  EXPECT_NE(sim.output.find("\"x\":60.00,\"y\":280.00,\"frame\":{\"x\":10.00,\"y\":260.00,"
                            "\"width\":100.00,\"height\":80.00}"),
            std::string::npos)
      << sim.output;
}

TEST_F(SmartActionTest, EachSmartWordActsAndPausesAsItsCommandSays) {
  struct WordCase {
    const char* word;
    const char* action;
    std::size_t events;
    std::vector<std::uint32_t> sleeps;
  };
  // A double click is a move and two down and up pairs, with 70000 between the pairs. Moving and
  // locating do not pause before the report, unlike the clicks.
  const WordCase cases[] = {
      {"smart-double-click", "double_click", 5, {30000, 35000, 70000, 35000, 150000}},
      {"smart-move", "move", 1, {}},
      {"smart-locate", "locate", 0, {}},
      {"smart-right-click", "right_click", 3, {30000, 35000, 150000}},
  };
  for (const WordCase& c : cases) {
    // A platform for each word, with a copy of the desktop, so that events and sleeps start from
    // nothing.
    SimActuatorPlatform local;
    local.sim_accessibility.desktop = desk();
    const char* argv[] = {"tapdeck", c.word, "0", "0", "Send", nullptr};
    EXPECT_EQ(run_tapdeck(5, argv, local), 0);
    EXPECT_EQ(local.sim_events.posted.size(), c.events) << c.word;
    EXPECT_EQ(local.sleeps_us, c.sleeps) << c.word;
    // Searching backwards from position 0 can match only at the start, so this is a test of the
    // prefix.
    EXPECT_EQ(local.output.rfind(std::string("{\"action\":\"") + c.action +
                                     "\",\"method\":\"accessibility\",\"matched\":true,"
                                     "\"x\":40.00,\"y\":20.00,\"frame\":",
                                 0),
              0u)
        << local.output;
    // TearDown() does not see local platforms.
    EXPECT_EQ(local.live_references(), 0);
  }
}

TEST_F(SmartActionTest, TextInputTargetFocusesTheFieldOverTheMatchingButton) {
  // Now the button and the field both match "search", and the point is the button's own centre.
  // The field must still win, because the target names a text input.
  desk().set_text(send, kAXTitle, "Search");
  EXPECT_EQ(run({"smart-click", "40", "20", "search box"}), 0);
  // The first event is the move: 100 + 200 / 2 = 200 and 100 + 24 / 2 = 112.
  EXPECT_EQ(sim.sim_events.posted[0].x, 200);
  EXPECT_EQ(sim.sim_events.posted[0].y, 112);
}

// A browser: its address bar ("Address and search bar") at the top, and in the page a
// heading near it and the page's own search input further down.
TEST_F(SmartActionTest, TextInputTargetPrefersAnInputInThePaneUnderThePoint) {
  struct PaneCase {
    const char* rule;
    std::string_view page_role;
    Point point;
    const char* expected;
  };
  // The same window is searched with the point on the page or on the toolbar, and with a page role
  // that counts as a pane or does not. At (300, 100) the heading is hit, and the walk up from it
  // passes the section and then the page.
  const PaneCase cases[] = {
      {"the point on the page: the page's input", "AXWebArea", {300, 100}, "query"},
      {"the point on the page's scroll pane: the page's input",
       "AXScrollArea",
       {300, 100},
       "query"},
      {"the point on the browser's toolbar: the address bar", "AXWebArea", {300, 12}, "address"},
      {"a plain group is no pane: the nearer address bar", "AXGroup", {300, 100}, "address"},
  };
  for (const PaneCase& c : cases) {
    // Each round adds another browser window with the same frame; the newest lies on top, so it is
    // the one under the point.
    const int browser = desk().add_window(app, "Shop - Browser", box(0, 0, 600, 400));
    const int bar = desk().add(browser, "AXToolbar", "", box(0, 0, 600, 40));
    const int address =
        desk().add(bar, "AXTextField", "Address and search bar", box(100, 5, 400, 30));
    const int page = desk().add(browser, c.page_role, "", box(0, 40, 600, 360));
    const int section = desk().add(page, "AXGroup", "", box(0, 40, 600, 360));
    desk().add(section, "AXHeading", "Welcome", box(200, 80, 200, 40));
    const int query = desk().add(section, "AXTextField", "", box(20, 340, 300, 30));
    desk().set_text(query, kAXPlaceholderValue, "Search products");
    sim.output.clear();
    // Kept in named strings so that the c_str() pointers passed to run() stay valid.
    const std::string x = std::to_string(c.point.x), y = std::to_string(c.point.y);
    EXPECT_EQ(run({"smart-locate", x.c_str(), y.c_str(), "search box"}), 0);
    // Tells the two inputs apart by their centres: the address bar is at (300, 20), the page's
    // input at (170, 355).
    const char* got = sim.output.find("\"x\":300.00,\"y\":20.00,") != std::string::npos ? "address"
                      : sim.output.find("\"x\":170.00,\"y\":355.00,") != std::string::npos
                          ? "query"
                          : "other";
    EXPECT_STREQ(got, c.expected) << c.rule << " " << sim.output;
    (void)address;
  }
}

TEST_F(SmartActionTest, OnlyATextInputTargetHitTestsThePointWhenTheWindowIsToldWithout) {
  // The same lines either way; the hit test before the search only where the pane under the
  // point counts (a text input), the one of the line after the action always.
  for (const char* target : {"Send", "search box"}) {
    // Runs the same command with the window lookup by position switched on or off, and returns the
    // output and the number of hit tests. Requests and output are cleared first, since both would
    // otherwise add up over the runs.
    const auto line_and_hit_tests = [&](bool told) {
      sim.sim_accessibility.tells_window_at_position = told;
      sim.sim_accessibility.requests.clear();
      sim.output.clear();
      EXPECT_EQ(run({"smart-locate", "300", "300", target}), 0);
      const auto& requests = sim.sim_accessibility.requests;
      const auto hit_tests =
          std::count_if(requests.begin(), requests.end(),
                        [](const SimRequest& r) { return r.what == "hit-test"; });
      return std::make_pair(sim.output, hit_tests);
    };
    const auto [hit_line, hit_tests] = line_and_hit_tests(false);
    const auto [told_line, told_hit_tests] = line_and_hit_tests(true);
    EXPECT_EQ(told_line, hit_line) << target;
    // One hit test finds the window and one serves the result line. With the lookup on, "Send"
    // saves the first of them, while "search box" still needs it for the pane.
    EXPECT_EQ(hit_tests, 2) << target;
    EXPECT_EQ(told_hit_tests, target_wants_text_input(target) ? 2 : 1) << target;
  }
}

TEST_F(SmartActionTest, NoMatchActsAtThePointAndListsNearbyLabels) {
  // (50, 30) lies inside the Send button, so the line names that button as hit although it does
  // not match.
  EXPECT_EQ(run({"smart-click", "50", "30", "Archive"}), 0);
  EXPECT_EQ(posted()[0], "0 move 50.000,30.000");
  EXPECT_EQ(sim.sleeps_us.back(), 150000u);
  EXPECT_EQ(sim.output,
            "{\"action\":\"click\",\"method\":\"coordinate\",\"matched\":false,\"x\":50.00,"
            "\"y\":30.00,\"hit\":{\"role\":\"AXButton\",\"label\":\"Send\"}" +
                kFocusedField + ",\"nearby\":[\"Send\",\"Search\"]}\n");
}

TEST_F(SmartActionTest, TargetThatCannotBeSearchedTakesTheCoordinatePathWithoutSearching) {
  // An empty target, and one with the byte 0xFF, which cannot occur in UTF-8.
  for (const char* target : {"", "bad \xff utf-8"}) {
    SimActuatorPlatform local;
    local.sim_accessibility.desktop = desk();
    const char* argv[] = {"tapdeck", "smart-move", "50", "30", target, nullptr};
    EXPECT_EQ(run_tapdeck(5, argv, local), 0);
    // The line keeps its full form: the hit and the focus are still read, and the nearby list is
    // present but empty.
    EXPECT_EQ(local.output,
              "{\"action\":\"move\",\"method\":\"coordinate\",\"matched\":false,\"x\":50.00,"
              "\"y\":30.00,\"hit\":{\"role\":\"AXButton\",\"label\":\"Send\"}" +
                  kFocusedField + ",\"nearby\":[]}\n");
    for (const SimRequest& request : local.sim_accessibility.requests) {
      // Examining an element reads its children, so the absence of such a read shows that no
      // search ran.
      EXPECT_NE(request.what, kAXChildren) << "no search for target " << target;
    }
    EXPECT_EQ(local.live_references(), 0);
    EXPECT_EQ(local.reference_errors(), 0);
  }
}

TEST_F(SmartActionTest, WithoutTheServiceTheFallbackLineHasNoFocusOrNearby) {
  sim.sim_accessibility.fail_system_wide = true;
  EXPECT_EQ(run({"smart-click", "7", "8", "Send"}), 0);
  // The action stays at the point given, even though the desktop holds a button named Send.
  EXPECT_EQ(sim.output,
            "{\"action\":\"click\",\"method\":\"coordinate\",\"matched\":false,\"x\":7.00,"
            "\"y\":8.00,\"hit\":null}\n");
  EXPECT_EQ(sim.sleeps_us, (std::vector<std::uint32_t>{30000, 35000})) << "no 150 ms pause";
}

TEST_F(SmartActionTest, FailedPointerActionWritesNothingOnEveryPath) {
  struct FailCase {
    bool service;
    const char* target;
    int failing_event;
  };
  // Covers the path without the service, with a match, without a match and with an empty target,
  // each failing at a different event creation or on a different path.
  for (const FailCase c : {FailCase{false, "Send", 1}, FailCase{true, "Send", 3},
                           FailCase{true, "Nothing", 2}, FailCase{true, "", 1}}) {
    SimActuatorPlatform local;
    local.sim_accessibility.desktop = desk();
    local.sim_accessibility.fail_system_wide = !c.service;
    local.sim_events.fail_creation_at = c.failing_event;
    const char* argv[] = {"tapdeck", "smart-click", "0", "0", c.target, nullptr};
    EXPECT_EQ(run_tapdeck(5, argv, local), 1) << c.target;
    // Failure is told by the exit status alone; neither stream gets a line.
    EXPECT_EQ(local.output + local.error, "");
    EXPECT_EQ(local.live_references(), 0);
    EXPECT_EQ(local.reference_errors(), 0);
  }
}

TEST_F(SmartActionTest, PointOverTheWindowItselfSearchesThatWindow) {
  desk().set_text(window, kAXDescription, "Inbox window");
  // No child covers (590, 390), so the hit test returns the window itself and the walk ends on its
  // first step. The window is also a candidate in its own search and is located at its centre,
  // (300, 200).
  EXPECT_EQ(run({"smart-locate", "590", "390", "Inbox window"}), 0);
  EXPECT_NE(sim.output.find("\"x\":300.00,\"y\":200.00"), std::string::npos) << sim.output;
}

TEST_F(SmartActionTest, FocusedWindowIsSearchedOnlyWhenNeededAndDifferent) {
  const int other_app = desk().add_application("Chat");
  const int chat = desk().add_window(other_app, "Chat", box(700, 0, 300, 300));
  const int reply = desk().add(chat, "AXButton", "Reply", box(710, 10, 50, 20));
  desk().focus(other_app, chat, reply);

  // Point over the mail window, which has no "Reply": the focused chat window is searched,
  // and distances are still measured from the point.
  EXPECT_EQ(run({"smart-locate", "20", "10", "Reply"}), 0);
  // The centre of Reply: 710 + 50 / 2 = 735.
  EXPECT_NE(sim.output.find("\"method\":\"accessibility\",\"matched\":true,\"x\":735.00"),
            std::string::npos);
  // One read of the children in each window: both were searched, and neither of them twice.
  EXPECT_EQ(examined(window), 1);
  EXPECT_EQ(examined(chat), 1);

  // A match in the window under the point: the focused window is left alone.
  sim.sim_accessibility.requests.clear();
  EXPECT_EQ(run({"smart-locate", "20", "10", "Send"}), 0);
  EXPECT_EQ(examined(chat), 0);

  // The focused window is the one under the point: searched once.
  desk().focus(app, window, field);
  sim.sim_accessibility.requests.clear();
  // Nothing matches now, which would normally lead on to the focused window; it is not searched
  // again because it is the same element.
  EXPECT_EQ(run({"smart-locate", "20", "10", "Reply"}), 0);
  EXPECT_EQ(examined(window), 1);
  EXPECT_EQ(examined(chat), 0);
}

TEST_F(SmartActionTest, NearbyLabelsComeFromBothWindows) {
  const int other_app = desk().add_application("Chat");
  const int chat = desk().add_window(other_app, "Chat", box(0, 60, 200, 100));
  desk().add(chat, "AXButton", "Reply", box(0, 60, 50, 20));
  desk().focus(other_app, chat, kSimNoElement);
  // (40, 20) lies over the mail window's Send button; the chat window is small enough to
  // be listed itself.
  EXPECT_EQ(run({"smart-locate", "40", "20", "Nothing"}), 0);
  // Labels of both searched windows end up in one list, with the two of the chat window between
  // those of the mail window.
  EXPECT_NE(sim.output.find(",\"nearby\":[\"Send\",\"Reply\",\"Chat\",\"Search\"]}"),
            std::string::npos)
      << sim.output;
}

TEST_F(SmartActionTest, WithoutAWindowUnderThePointTheFocusedWindowIsSearched) {
  // With the hit test failing, the focused window is the only way to reach the button.
  sim.sim_accessibility.fail_element_at_position = true;
  EXPECT_EQ(run({"smart-locate", "5000", "5000", "Send"}), 0);
  EXPECT_NE(sim.output.find("\"method\":\"accessibility\""), std::string::npos);

  sim.output.clear();
  // With neither a hit nor a focus there is no window to search, so hit and focused are null and
  // the nearby list is empty.
  desk().focus(kSimNoElement, kSimNoElement, kSimNoElement);
  EXPECT_EQ(run({"smart-locate", "5000", "5000", "Send"}), 0);
  EXPECT_EQ(sim.output,
            "{\"action\":\"locate\",\"method\":\"coordinate\",\"matched\":false,\"x\":5000.00,"
            "\"y\":5000.00,\"hit\":null,\"focused\":null,\"nearby\":[]}\n");
}

TEST_F(SmartActionTest, FocusedWindowNeedsAnApplicationAndAWindowElement) {
  sim.sim_accessibility.fail_element_at_position = true;
  // A successful read of the wrong kind: text in place of a window element must not be used as a
  // window.
  desk().set_attribute(app, kAXFocusedWindow, SimAttribute{true, SimValue::string("Inbox")});
  EXPECT_EQ(run({"smart-locate", "0", "0", "Send"}), 0);
  EXPECT_NE(sim.output.find("\"method\":\"coordinate\""), std::string::npos);
  sim.output.clear();
  // A failed read that still hands over an element. The element must not be used, but its
  // reference has to be released, which TearDown() checks.
  desk().set_attribute(SimDesktop::kSystemWide, kAXFocusedApplication,
                       SimAttribute::failure_with(SimValue::of_element(app)));
  // Makes the window valid again, so that the failed application read alone decides the outcome.
  desk().set_attribute(app, kAXFocusedWindow, SimAttribute{true, SimValue::of_element(window)});
  EXPECT_EQ(run({"smart-locate", "0", "0", "Send"}), 0);
  EXPECT_NE(sim.output.find("\"method\":\"coordinate\""), std::string::npos);
}

TEST_F(SmartActionTest, WalkUpToTheWindowIsBounded) {
  // A chain of groups below the window; the point hits the innermost one. Every element of
  // the chain names a decoy window through AXWindow, which is used only where the walk gives
  // up: the role test reaches the 39th ancestor, the 40th is only asked for AXWindow.
  const int decoy_app = desk().add_application("Decoy");
  const int decoy = desk().add_window(decoy_app, "Decoy", box(2000, 2000, 100, 100));
  desk().add(decoy, "AXButton", "Send", box(2000, 2000, 50, 20));
  struct WalkCase {
    int depth;  // groups between the window and the element hit
    bool reaches_window;
  };
  // With 38 groups the window is the 39th ancestor of the image and its role is still read. With
  // 39 groups it is the 40th, where the walk stops and asks for AXWindow instead.
  for (const WalkCase c : {WalkCase{38, true}, WalkCase{39, false}}) {
    const int chain_window = desk().add_window(app, "Chain", box(0, 500, 300, 300));
    // The window names the decoy too, because in the deeper case it is the window itself that is
    // asked.
    desk().set_attribute(chain_window, kAXWindow, SimAttribute{true, SimValue::of_element(decoy)});
    desk().add(chain_window, "AXButton", "Send", box(0, 500, 60, 20));
    int parent = chain_window;
    for (int i = 0; i < c.depth; ++i) {
      // The groups have no frame, so the hit test passes through them to the image.
      parent = desk().add(parent, "AXGroup");
      desk().set_attribute(parent, kAXWindow, SimAttribute{true, SimValue::of_element(decoy)});
    }
    const int hit = desk().add(parent, "AXImage", "", box(250, 750, 10, 10));
    desk().set_attribute(hit, kAXWindow, SimAttribute{true, SimValue::of_element(decoy)});
    sim.output.clear();
    EXPECT_EQ(run({"smart-locate", "255", "755", "Send"}), 0);
    // The chain window's Send is at (30, 510), the decoy's at (2025, 2010).
    const char* expected = c.reaches_window ? "\"x\":30.00" : "\"x\":2025.00";
    EXPECT_NE(sim.output.find(expected), std::string::npos) << c.depth << " " << sim.output;
  }
}

TEST_F(SmartActionTest, WalkThatLosesItsParentAsksForTheWindowAttribute) {
  const int image = desk().add(toolbar, "AXImage", "", box(500, 5, 20, 20));
  // The parent comes with a failed read, so the walk must stop at the image, whose AXWindow still
  // leads to the mail window.
  desk().set_attribute(image, kAXParent, SimAttribute::failure_with(SimValue::of_element(toolbar)));
  EXPECT_EQ(run({"smart-locate", "505", "10", "Send"}), 0);
  EXPECT_NE(sim.output.find("\"method\":\"accessibility\""), std::string::npos);

  sim.output.clear();
  // Now AXWindow is no element either, and with the focus gone as well there is no window left to
  // search.
  desk().set_attribute(image, kAXWindow, SimAttribute{true, SimValue::number()});
  desk().focus(kSimNoElement, kSimNoElement, kSimNoElement);
  EXPECT_EQ(run({"smart-locate", "505", "10", "Send"}), 0);
  EXPECT_NE(sim.output.find("\"method\":\"coordinate\""), std::string::npos);
}

TEST_F(SmartActionTest, FirstSearchCanSpendTheWholeBudget) {
  // Enough elements to use up the search time in the first window, so the chat window is not
  // examined although it has the focus and holds the match.
  for (int i = 0; i < 3000; ++i) desk().add(toolbar, "AXStaticText", "", box(0, 0, 5, 5));
  const int other_app = desk().add_application("Chat");
  const int chat = desk().add_window(other_app, "Chat", box(700, 0, 300, 300));
  desk().add(chat, "AXButton", "Reply", box(710, 10, 50, 20));
  desk().focus(other_app, chat, kSimNoElement);
  EXPECT_EQ(run({"smart-locate", "20", "10", "Reply"}), 0);
  EXPECT_NE(sim.output.find("\"method\":\"coordinate\""), std::string::npos);
  EXPECT_EQ(examined(chat), 0);
}

TEST_F(SmartActionTest, DeadlineCountsFromBeforeTheWindowLookups) {
  // Hit test and focus queries go to the system-wide element; make them slow. The second
  // (the focused application, at 1 s) is cut short by the deadline, which leaves the search
  // nothing to examine: the action follows at the deadline.
  desk().set_request_cost(SimDesktop::kSystemWide, 1000000);
  // Makes the other requests nearly free, so the slow system-wide ones alone use up the time.
  sim.sim_accessibility.request_cost_us = 1;
  EXPECT_EQ(run({"smart-locate", "40", "20", "Send"}), 0);
  EXPECT_NE(sim.output.find("\"method\":\"coordinate\""), std::string::npos);
  // Send lies under the point and would match, yet its title is not even asked for.
  for (const std::string& what : sim.sim_accessibility.requests_on(send)) EXPECT_NE(what, kAXTitle);
}

// A chain of 2000 groups, each request to them slow (a loaded application with deep
// nesting): walking up from the hit to the window alone would outlast the deadline, and
// examining a group costs several requests. The search ends at its deadline, the requests
// of the line within their own bound after the action.
TEST_F(SmartActionTest, DeadlineBoundsEveryRequestOfTheSearchAndOfTheLine) {
  int parent = window;
  for (int depth = 0; depth < 2000; ++depth) {
    parent = desk().add(parent, "AXGroup", "", box(0, 50, 600, 350));
    // At 40000 microseconds each, a single request to each of the 2000 groups would take 80
    // seconds.
    desk().set_request_cost(parent, 40000);
  }
  desk().add(parent, "AXButton", "Deep button", box(200, 200, 80, 30));
  const std::uint64_t start_us = sim.clock.now_us;
  EXPECT_EQ(run({"smart-click", "300", "300", "Deep button"}), 0);
  EXPECT_NE(sim.output.find("\"method\":\"coordinate\",\"matched\":false"), std::string::npos);
  ASSERT_FALSE(sim.sim_events.posted.empty());
  // The first event marks the end of the search, so it must come within the search time, here
  // turned from milliseconds into microseconds.
  EXPECT_LE(sim.sim_events.posted.front().time_us - start_us, kSearchTimeMs * 1000);
  const double clicked_and_paused_us = (30000 + 35000 + kPauseBeforeSmartReportUs);
  // The whole run may take the search time, the 65000 microseconds of the click, the pause of
  // 150000 and the time for the report.
  EXPECT_LE(sim.clock.now_us - start_us,
            (kSearchTimeMs + kReportTimeMs) * 1000 + clicked_and_paused_us);
  // The first limit equals the full search time because no virtual time passes between fixing the
  // deadline and handing it to the service. The second is set anew after the click.
  EXPECT_EQ(sim.sim_accessibility.request_deadlines,
            (std::vector<double>{kSearchTimeMs, kReportTimeMs}));
}

}  // namespace
}  // namespace tapdeck
