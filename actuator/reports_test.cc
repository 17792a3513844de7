/*
 * Checks the result lines character by character against a simulated desktop. ReportsTest builds
 * an application, a window and a toolbar, and its tests add controls with chosen attributes, then
 * compare the element object written for them. WriteResultTest extends it with a nearby list and a
 * helper that writes the whole line, so that hit, focus and nearby labels are tested together.
 * Expected texts are spelled out in full, so a change in member order, number format or escaping
 * shows up here.
 */
#include "reports.h"

#include <gtest/gtest.h>

#include <string>

#include "owned_ref.h"
#include "sim/sim_test_fixture.h"

namespace tapdeck {
namespace {

// The toolbar's title matters to the tests: a control added directly to it without any text of its
// own is reported with the label "Toolbar".
class ReportsTest : public SimActuatorTest {
 protected:
  void SetUp() override {
    app = desk().add_application("Editor");
    window = desk().add_window(app, "Document", Rect{{0, 0}, {800, 600}});
    toolbar = desk().add(window, "AXToolbar", "Toolbar", Rect{{0, 0}, {800, 40}});
  }

  SimDesktop& desk() { return sim.desktop(); }
  AccessibilityService& ax() { return sim.sim_accessibility; }

  // The reference is taken for this call alone and held by OwnedElement, so repeated calls on one
  // element do not add up references.
  std::string element_json(int element) {
    OwnedElement ref(ax(), sim.sim_accessibility.copy_reference_to(element));
    std::string out;
    write_element_json(ax(), ref.get(), out);
    return out;
  }

  int app = 0;
  int window = 0;
  int toolbar = 0;
};

TEST_F(ReportsTest, ElementObjectLabelComesFromTheFirstNonEmptyAttribute) {
  struct LabelCase {
    std::string attribute;
    SimValue value;
    std::string expected;
  };
  const LabelCase cases[] = {
      {"AXDescription", SimValue::string("Close"), "{\"role\":\"AXButton\",\"label\":\"Close\"}"},
      {"AXTitle", SimValue::string(" "), "{\"role\":\"AXButton\",\"label\":\" \"}"},
      {"AXValue", SimValue::string("typed"), "{\"role\":\"AXButton\",\"label\":\"typed\"}"},
      // A number is not a string: the placeholder comes next.
      {"AXValue", SimValue::number(), "{\"role\":\"AXButton\",\"label\":\"Find\"}"},
      {"AXHelp", SimValue::string("Help"), "{\"role\":\"AXButton\",\"label\":\"Find\"}"},
  };
  for (const LabelCase& c : cases) {
    const int button = desk().add(toolbar, "AXButton");
    // The empty title makes the search pass over AXTitle. In the AXTitle case this value is
    // replaced below by a single space, which does count as a label.
    desk().set_text(button, kAXTitle, "");
    // The placeholder is the rival text: the description and the value come before it and win,
    // while help comes after it and loses to "Find". The AXTitle case does without it.
    if (c.attribute != "AXTitle") desk().set_text(button, kAXPlaceholderValue, "Find");
    desk().set_attribute(button, c.attribute, SimAttribute{true, c.value});
    EXPECT_EQ(element_json(button), c.expected) << c.attribute;
  }
}

TEST_F(ReportsTest, UntitledControlIsLabelledByItsTitleElement) {
  const int label = desk().add(toolbar, "AXStaticText", "Name:");
  const int entry = desk().add(toolbar, "AXTextField");
  desk().set_text(entry, kAXPlaceholderValue, "Jane Doe");
  // The entry has no title but does have a placeholder, so "Name:" in the result shows that the
  // title element is asked before the entry's remaining attributes.
  desk().set_attribute(entry, kAXTitleUIElement, SimAttribute{true, SimValue::of_element(label)});
  EXPECT_EQ(element_json(entry), "{\"role\":\"AXTextField\",\"label\":\"Name:\"}");
  desk().set_text(entry, kAXTitle, "Full name");
  EXPECT_EQ(element_json(entry), "{\"role\":\"AXTextField\",\"label\":\"Full name\"}")
      << "a title of its own comes first";
  desk().set_text(entry, kAXTitle, "");
  // Now neither the entry nor its title element has a title, so the search must return to the
  // entry and reach the placeholder.
  desk().set_text(label, kAXTitle, "");
  EXPECT_EQ(element_json(entry), "{\"role\":\"AXTextField\",\"label\":\"Jane Doe\"}")
      << "an empty label gives way to the control's other texts";
}

TEST_F(ReportsTest, MissingLabelFallsBackToTheDirectParentOnly) {
  // The group has no label, while the toolbar above it has one. The button is a child of the
  // toolbar and the icon a grandchild, which separates one step up from two.
  const int group = desk().add(toolbar, "AXGroup");
  const int icon = desk().add(group, "AXImage");
  const int button = desk().add(toolbar, "AXButton");
  EXPECT_EQ(element_json(button), "{\"role\":\"AXButton\",\"label\":\"Toolbar\"}");
  EXPECT_EQ(element_json(icon), "{\"role\":\"AXImage\",\"label\":\"\"}")
      << "the grandparent's label is never used";

  // A number cannot be turned into an element, so the button counts as having no parent and its
  // label is empty.
  desk().set_attribute(button, kAXParent, SimAttribute{true, SimValue::number()});
  EXPECT_EQ(element_json(button), "{\"role\":\"AXButton\",\"label\":\"\"}");
  // This read fails but still delivers the toolbar as its value. If the failure were ignored, the
  // label would be "Toolbar".
  desk().set_attribute(button, kAXParent,
                       SimAttribute::failure_with(SimValue::of_element(toolbar)));
  EXPECT_EQ(element_json(button), "{\"role\":\"AXButton\",\"label\":\"\"}")
      << "a value that comes with a failed read is not used";
}

// An element that was obtained is reported as one even when its role cannot
// be read (its application stopped answering between two requests): the role
// is then unknown, never an empty text outside the role vocabulary.
TEST_F(ReportsTest, MissingEmptyOrWrongRoleIsUnknown) {
  const int plain = desk().add(toolbar, "AXButton", "Go");
  // The three cases are a read that fails, a value that is not a string and a string that is
  // empty. The label "Go" must come through in each, since it is read independently of the role.
  for (const SimAttribute& role :
       {SimAttribute::failure(), SimAttribute{true, SimValue::of_element(window)},
        SimAttribute{true, SimValue::string("")}}) {
    desk().set_attribute(plain, kAXRole, role);
    EXPECT_EQ(element_json(plain), "{\"role\":\"AXUnknown\",\"label\":\"Go\"}");
  }
}

// A text field labelled by its value would put its whole document on the line.
TEST_F(ReportsTest, LongTextsAreCutToTheCap) {
  std::string document;
  // Each round adds two characters, one of two bytes in UTF-8 and one that JSON has to escape, so
  // a cut that counted bytes or escaped output would end at a different place.
  for (int i = 0; i < 300000; ++i) document += "é\"";
  const int editor = desk().add(toolbar, "AXTextArea");
  desk().set_text(editor, kAXTitle, "");
  desk().set_text(editor, kAXValue, document);
  // The role is longer than the cap as well, which shows that the cut is not limited to labels.
  const int odd = desk().add(toolbar, std::string(1000, 'R'), "Odd");

  std::string label;
  // 128 rounds of two characters make up the 256 that are kept. The cap counts characters before
  // escaping, so the written text is longer than 256 once each quote has its backslash.
  for (std::size_t i = 0; i < kMaxReportedTextCharacters / 2; ++i) label += "é\\\"";
  EXPECT_EQ(element_json(editor), "{\"role\":\"AXTextArea\",\"label\":\"" + label + "\"}");
  EXPECT_EQ(element_json(odd), "{\"role\":\"" + std::string(kMaxReportedTextCharacters, 'R') +
                                   "\",\"label\":\"Odd\"}");

  // With the editor focused, the same element is written a second way, through the "focused"
  // member of a keyboard line, and must be cut at the same place.
  desk().focus(app, window, editor);
  OwnedElement system_wide(ax(), ax().create_system_wide_element());
  std::string line;
  write_keyboard_line(ax(), system_wide.get(), "key_press", "key", line);
  EXPECT_EQ(line,
            "{\"action\":\"key_press\",\"method\":\"key\",\"focused\":{\"role\":"
            "\"AXTextArea\",\"label\":\"" +
                label + "\"}}\n");
}

// `nearby` starts empty for each test, and result() passes it on as it stands, so labels have to
// be added before result() is called.
class WriteResultTest : public ReportsTest {
 protected:
  // The frame decides the method and the matched flag together, so the helper cannot produce a
  // matched line without a frame.
  std::string result(const Rect* frame, double x, double y) {
    OwnedElement system_wide(ax(), ax().create_system_wide_element());
    std::string out;
    write_result(ax(), system_wide.get(), "click", frame ? "accessibility" : "coordinate",
                 frame ? 1 : 0, frame, nearby, x, y, out);
    return out;
  }

  // Fills the slots in call order, which makes the order of calls the tie-break order. The index
  // is not checked, so a test may add at most nearby_labels::kSlots labels.
  void add_label(const char* label, double distance) {
    nearby.labels[nearby.count] = label;
    nearby.distances[nearby.count] = distance;
    ++nearby.count;
  }

  nearby_labels nearby;
};

TEST_F(WriteResultTest, WritesEveryMemberInOrder) {
  const int button = desk().add(toolbar, "AXButton", "Save", Rect{{10, 5}, {60, 30}});
  desk().focus(app, window, button);
  add_label("Save", 0);
  const Rect frame{{10, 5}, {60, 30}};
  // The point (40, 20) lies inside the button, which spans 10 to 70 across and 5 to 35 down, so
  // the hit and the focus name the same element.
  EXPECT_EQ(result(&frame, 40, 20),
            "{\"action\":\"click\",\"method\":\"accessibility\",\"matched\":true,\"x\":40.00,"
            "\"y\":20.00,\"frame\":{\"x\":10.00,\"y\":5.00,\"width\":60.00,\"height\":30.00},"
            "\"hit\":{\"role\":\"AXButton\",\"label\":\"Save\"},\"focused\":{\"role\":"
            "\"AXButton\",\"label\":\"Save\"},\"nearby\":[\"Save\"]}\n");
}

TEST_F(WriteResultTest, WithoutFrameHitOrFocusTheMembersAreNull) {
  // The failed hit test gives a null "hit", and nothing was focused, so "focused" is null too. The
  // frame is different: with none given, the member is missing altogether. The coordinate -3.456
  // also shows rounding to two decimals.
  sim.sim_accessibility.fail_element_at_position = true;
  EXPECT_EQ(result(nullptr, -3.456, 7),
            "{\"action\":\"click\",\"method\":\"coordinate\",\"matched\":false,\"x\":-3.46,"
            "\"y\":7.00,\"hit\":null,\"focused\":null,\"nearby\":[]}\n");
}

TEST_F(WriteResultTest, NearbyLabelsAreWrittenNearestFirstLowerSlotOnTies) {
  add_label("thirty", 30);
  add_label("ten", 10);
  add_label("twenty", 20);
  add_label("ten again", 10);
  add_label("tab\there", 0.5);
  // Slots 4, 1, 3, 2, 0 is the expected order: 0.5 comes first, then the two labels at distance 10
  // by slot, then 20 and 30. The point is outside the 800 by 600 window, and only the end of the
  // line is compared. The tab must appear as an escape, since JSON strings may not hold a raw one.
  const std::string line = result(nullptr, 2000, 2000);
  EXPECT_NE(line.find(",\"nearby\":[\"tab\\there\",\"ten\",\"ten again\",\"twenty\","
                      "\"thirty\"]}\n"),
            std::string::npos)
      << line;
}

TEST_F(WriteResultTest, HitTestUsesTheReportedPoint) {
  desk().add(toolbar, "AXButton", "Left", Rect{{0, 0}, {100, 40}});
  desk().add(toolbar, "AXButton", "Right", Rect{{100, 0}, {100, 40}});
  // An x of 150 falls in the second button, which spans 100 to 200, so a hit test at another
  // point, such as the origin, would name "Left".
  EXPECT_NE(result(nullptr, 150, 20).find("\"hit\":{\"role\":\"AXButton\",\"label\":\"Right\"}"),
            std::string::npos);
}

// Chromium hits the text inside a button; a person names the button.
TEST_F(WriteResultTest, HitOnATextLeafNamesTheControlItBelongsTo) {
  struct LeafCase {
    const char* rule;
    std::vector<std::string_view> roles;  // outermost first; the last holds the text
    const char* expected;
  };
  const LeafCase cases[] = {
      {"a button's text", {"AXButton"}, "{\"role\":\"AXButton\",\"label\":\"Checkout\"}"},
      {"a link's text two levels down",
       {"AXLink", "AXGroup"},
       "{\"role\":\"AXLink\",\"label\":\"Checkout\"}"},
      {"a menu item's text", {"AXMenuItem"}, "{\"role\":\"AXMenuItem\",\"label\":\"Checkout\"}"},
      {"a text in a plain group stays the text",
       {"AXGroup"},
       "{\"role\":\"AXStaticText\",\"label\":\"Checkout\"}"},
      {"a button four levels up is too far",
       {"AXButton", "AXGroup", "AXGroup", "AXGroup"},
       "{\"role\":\"AXStaticText\",\"label\":\"Checkout\"}"},
  };
  for (const LeafCase& c : cases) {
    // Each case adds another window with the same frame over the earlier ones, so the test relies
    // on the newest window being the one that is hit.
    int parent = desk().add_window(app, "Shop", Rect{{0, 0}, {800, 600}});
    for (const std::string_view role : c.roles) {
      // The label goes to elements whose role equals the outermost one. This is a comparison of
      // roles, not positions, so a case that repeated its first role further in would label that
      // element as well; none here does.
      parent = desk().add(parent, role, role == c.roles.front() ? "Checkout" : "",
                          Rect{{100, 100}, {200, 40}});
    }
    // The text spans 110 to 210 across and 110 to 130 down, so the point (150, 120) is in it as
    // well as in its ancestors, and the hit is the innermost element. In the last case the climb
    // looks at the three groups and stops before the button, so the text keeps its own role.
    desk().add(parent, "AXStaticText", "Checkout", Rect{{110, 110}, {100, 20}});
    EXPECT_NE(result(nullptr, 150, 120).find(std::string("\"hit\":") + c.expected),
              std::string::npos)
        << c.rule << " " << result(nullptr, 150, 120);
  }
}

}  // namespace
}  // namespace tapdeck
