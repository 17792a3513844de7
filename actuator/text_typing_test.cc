/*
 * Runs the type command against a simulated desktop that records prepared texts, created and
 * posted events, their times and the accessibility requests. The tests cover the split into
 * characters, the order and timing of events, rejected and refused texts, and failures at each
 * creation and post. Tests that loop over cases build a new simulated platform for each, so counts
 * and injected failures don't carry over.
 */
#include "text_typing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/sim_test_fixture.h"

namespace tapdeck {
namespace {

using Events = std::vector<std::string>;

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

class TypeTest : public SimActuatorTest {
 protected:
  // Gives the focus report an element to name; tests that look only at events or errors do without
  // it.
  void focus_field() {
    SimDesktop& desk = sim.desktop();
    const int app = desk.add_application("Notes");
    const int window = desk.add_window(app, "Notes", Rect{{0, 0}, {400, 300}});
    const int field = desk.add(window, "AXTextField", "Title", Rect{{10, 10}, {100, 20}});
    desk.focus(app, window, field);
  }
  // Each posted key down has its key up right after it: nothing left down.
  static bool every_key_released(const std::vector<SimEvent>& posted) {
    for (std::size_t i = 0; i != posted.size(); ++i) {
      // Only downs are examined: each needs a next event that is an up with the same string, so a
      // down at the end of the list fails.
      if (!posted[i].key_down) continue;
      if (i + 1 == posted.size() || posted[i + 1].key_down ||
          posted[i + 1].unicode != posted[i].unicode) {
        return false;
      }
    }
    return true;
  }
};

TEST(ReadTypedCharactersTest, OneUtf16TextPerCodePoint) {
  EXPECT_EQ(read_typed_characters("Aé你😀\n"),
            (std::vector<std::u16string>{u"A", u"é", u"你", u"😀", u"\n"}));
  // A combining accent stays a character of its own: the text is not normalized, so this "é" takes
  // two keys.
  EXPECT_EQ(read_typed_characters("e\u0301"), (std::vector<std::u16string>{u"e", u"\u0301"}));
  // An empty text is well-formed and gives an empty list; it is run_type that rejects it.
  EXPECT_EQ(read_typed_characters(""), std::vector<std::u16string>{});
  EXPECT_FALSE(read_typed_characters("\xC3"));
}

// "ü" "你" "😀" (a surrogate pair); each character a down and an up with the same string.
TEST_F(TypeTest, TypesEachCharacterAsOneKeyWithItsStringAndReportsTheFocus) {
  focus_field();
  EXPECT_EQ(run({"type", "ü你😀"}), 0);
  EXPECT_EQ(sim.sim_events.prepared,
            (std::vector<std::vector<std::u16string>>{{u"ü", u"你", u"😀"}}));
  // The two pauses of 8000 microseconds set these times: a character's up comes 8000 after its
  // down, and the next down 8000 after that.
  EXPECT_EQ(posted(), (Events{"0 type U+00FC down", "8000 type U+00FC up", "16000 type U+4F60 down",
                              "24000 type U+4F60 up", "32000 type U+D83D U+DE00 down",
                              "40000 type U+D83D U+DE00 up"}));
  for (const SimEvent& event : sim.sim_events.posted) EXPECT_FALSE(event.flags);
  EXPECT_EQ(sim.sim_events.confirmed_after, (std::vector<int>{6}));
  EXPECT_EQ(sim.output,
            "{\"action\":\"type\",\"method\":\"type\",\"focused\":{\"role\":\"AXTextField\","
            "\"label\":\"Title\"}}\n");
  EXPECT_EQ(sim.error, "");
}

TEST_F(TypeTest, TheServiceWatchesBeforeTheFirstKeyAndWaitsBeforeTheFocusIsRead) {
  // With each request costing 1000 microseconds, a first key stamped 1000 shows that the watch
  // request had already been made.
  sim.sim_accessibility.request_cost_us = 1000;
  EXPECT_EQ(run({"type", "ok"}), 0);
  EXPECT_TRUE(posted().front().starts_with("1000 type")) << posted().front();
  EXPECT_EQ(sim.sim_accessibility.requests_on(SimDesktop::kSystemWide),
            (std::vector<std::string>{"watch-input-effects", "wait-for-input-effects",
                                      std::string(kAXFocusedUIElement)}));
}

TEST_F(TypeTest, RejectedTextsTouchNothing) {
  struct RejectCase {
    std::string text;
    const char* error;
  };
  // The two long texts are one character over the limit, with one and with three bytes per
  // character.
  const RejectCase cases[] = {
      {"", "invalid text: empty\n"},
      {"ab\xC3", "invalid text: not UTF-8\n"},            // cut short
      {"\xED\xA0\x80", "invalid text: not UTF-8\n"},      // a surrogate
      {"\xC0\xAF", "invalid text: not UTF-8\n"},          // overlong
      {"\xF4\x90\x80\x80", "invalid text: not UTF-8\n"},  // past U+10FFFF
      {std::string(1001, 'x'), "invalid text: longer than 1000 characters\n"},
      {repeated("你", 1001), "invalid text: longer than 1000 characters\n"},
  };
  for (const RejectCase& c : cases) {
    SimActuatorPlatform local;
    EXPECT_EQ(run_type(local, c.text.c_str()), 2) << c.error;
    EXPECT_EQ(local.error, c.error);
    EXPECT_EQ(local.output, "");
    EXPECT_TRUE(local.sim_events.prepared.empty()) << "the desktop is not asked";
    EXPECT_EQ(local.sim_events.created, 0);
  }
  // These 1000 characters are 3000 bytes, and each yields a down and an up, hence 2000 events.
  SimActuatorPlatform longest;  // counted in characters, not bytes
  EXPECT_EQ(run_type(longest, repeated("你", 1000).c_str()), 0);
  EXPECT_EQ(longest.sim_events.posted.size(), 2000u);
}

// The message names the character by position and code point, never the text (a password).
TEST_F(TypeTest, ACharacterTheDesktopCannotTypeTypesNothingAndNamesOnlyItsPosition) {
  // Both characters are refused, but the first one is reported: "secret" fills positions 1 to 6,
  // so "你" is number 7.
  sim.sim_events.untypable = {U'你', U'😀'};
  EXPECT_EQ(run({"type", "secret你好😀"}), 1);
  EXPECT_TRUE(sim.sim_events.posted.empty());
  EXPECT_EQ(sim.sim_events.created, 0);
  EXPECT_EQ(sim.output, "");
  EXPECT_EQ(sim.error, "cannot type character 7 (U+4F60) on this desktop; nothing was typed\n");

  // The surrogate pair has to be joined again for the message, which shows U+1F600 and not one of
  // its halves.
  SimActuatorPlatform astral;
  astral.sim_events.untypable = {U'😀'};
  EXPECT_EQ(run_type(astral, "a😀"), 1);
  EXPECT_EQ(astral.error, "cannot type character 2 (U+1F600) on this desktop; nothing was typed\n");
}

TEST_F(TypeTest, AFailureMidwayStopsWithNoKeyDownAndNoLine) {
  // "abc" creates six events and posts six; fail each creation, then each post, in turn.
  for (int failing = 1; failing <= 6; ++failing) {
    SimActuatorPlatform created;
    created.sim_events.fail_creation_at = failing;
    EXPECT_EQ(run_type(created, "abc"), 1) << failing;
    // Integer division keeps whole characters only. Creation 4 is the up of "b": 3 / 2 * 2 gives
    // 2, the events of "a", since the down of "b" was created but not posted.
    EXPECT_EQ(created.sim_events.posted.size(), static_cast<std::size_t>((failing - 1) / 2 * 2));
    EXPECT_TRUE(every_key_released(created.sim_events.posted)) << failing;
    EXPECT_EQ(created.output, "");
    // The down event created before a failed up must be released too.
    EXPECT_EQ(created.live_references(), 0);
    EXPECT_EQ(created.reference_errors(), 0);

    SimActuatorPlatform delivered;
    // Posts fail from this one on, so exactly the failing - 1 posts before it are recorded.
    delivered.sim_events.fail_posts_from = failing;
    EXPECT_EQ(run_type(delivered, "abc"), 1) << failing;
    EXPECT_EQ(delivered.sim_events.posted.size(), static_cast<std::size_t>(failing - 1));
    EXPECT_EQ(delivered.output, "");
    EXPECT_EQ(delivered.live_references(), 0);
  }
  // Here all the posts succeed, and the refused confirmation alone must turn the result into 1 and
  // suppress the line.
  sim.sim_events.refuse_confirmation = true;
  EXPECT_EQ(run({"type", "abc"}), 1);
  EXPECT_EQ(sim.output, "");
}

}  // namespace
}  // namespace tapdeck
