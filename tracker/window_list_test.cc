/*
 * Tests the listing from the command line down to single strings. run_list drives run_paneprobe
 * with a simulated platform, and those tests compare exit status, output and error text. The
 * visibility and text tests call format_list_line and write_json_text directly, with tables of
 * cases whose name or text is printed on failure. Each platform is built fresh for its test or
 * case, so no output carries over.
 */
#include "window_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paneprobe.h"
#include "sim/sim_tracker_platform.h"

namespace paneprobe {
namespace {

// Sets neither focused, alpha nor layer, so a test changes just the field it is about.
ListedWindow listed(std::uint32_t id, std::string title, WindowBounds bounds, bool shown = true) {
  ListedWindow window;
  window.id = id;
  window.title = std::move(title);
  window.app = "org.example.App";
  window.pid = 4242;
  window.description.bounds = bounds;
  window.description.on_screen = shown;
  return window;
}

int run_list(SimTrackerPlatform& platform, std::vector<const char*> args) {
  // The program name takes the place of argv[0], so {"--list"} arrives with argc 2, the one count
  // run_window_list accepts.
  args.insert(args.begin(), "paneprobe");
  return run_paneprobe(static_cast<int>(args.size()), args.data(), platform);
}

TEST(WindowListTest, OneLinePerWindowInTheDesktopsOrder) {
  SimTrackerPlatform platform;
  // The half pixel shows the fixed two decimals: 300.5 must be written as 300.50, and 10 as 10.00.
  ListedWindow top = listed(7, "Top", {10, 20, 300.5, 200});
  top.focused = true;
  ListedWindow hidden = listed(3, "Hidden", {0, 0, 640, 480}, false);
  // With no process id and no app name the keys must still be there, as 0 and an empty string, so
  // that every line has the same shape.
  hidden.pid = 0;
  hidden.app.clear();
  platform.set_listing(std::vector<ListedWindow>{top, hidden});
  EXPECT_EQ(run_list(platform, {"--list"}), 0);
  EXPECT_EQ(platform.error(), "");
  EXPECT_EQ(platform.output_lines(),
            (std::vector<std::string>{
                "{\"id\":7,\"title\":\"Top\",\"app\":\"org.example.App\",\"pid\":4242,"
                "\"focused\":true,\"visible\":true,\"x\":10.00,\"y\":20.00,\"width\":300.50,"
                "\"height\":200.00}\n",
                "{\"id\":3,\"title\":\"Hidden\",\"app\":\"\",\"pid\":0,\"focused\":false,"
                "\"visible\":false,\"x\":0.00,\"y\":0.00,\"width\":640.00,\"height\":480.00}\n"}));
  // The descriptions come with the list_windows answer, so listing must not poll describe_window
  // as well.
  EXPECT_TRUE(platform.queries().empty());
}

// A line says what paneprobe's first line for that id would say.
TEST(WindowListTest, VisibilityFollowsTheStateRules) {
  struct Case {
    const char* name;
    WindowDescription description;
    const char* listed_as;  // nullptr: not listed
  };
  WindowDescription shown;
  shown.bounds = WindowBounds{1, 2, 30, 40};
  shown.on_screen = true;
  // The variants start from the shown window and change one field, so a failing case points at one
  // rule.
  WindowDescription transparent = shown;
  transparent.alpha = 0.0;
  WindowDescription above = shown;
  above.layer = 3;
  WindowDescription tiny = shown;
  // A width of 1 is enough to drop the window from the list, although its height is 40.
  tiny.bounds = WindowBounds{1, 2, 1, 40};
  WindowDescription frameless;
  frameless.on_screen = true;
  const Case cases[] = {{"shown", shown, "\"visible\":true"},
                        {"transparent", transparent, "\"visible\":false"},
                        {"above", above, "\"visible\":false"},
                        {"tiny", tiny, nullptr},
                        {"frameless", frameless, nullptr}};
  for (const Case& c : cases) {
    ListedWindow window;
    window.id = 1;
    window.description = c.description;
    const std::string line = format_list_line(window);
    if (c.listed_as == nullptr) {
      EXPECT_EQ(line, "") << c.name;
    } else {
      EXPECT_NE(line.find(c.listed_as), std::string::npos) << c.name << ": " << line;
      const WindowState state = window_state(c.description);
      EXPECT_EQ(state.found, true) << c.name;
    }
  }
}

TEST(WindowListTest, TitlesAreEscapedRepairedAndCut) {
  struct Case {
    std::string text;
    std::string written;
  };
  // The control character case passes its length, 13, because a plain C string would end at the
  // NUL after "nul". Its literal is split after \x07, or the "de" of "del" would be read as more
  // hex digits of the escape.
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"tab\tnl\ncr\r", "\"tab\\tnl\\ncr\\r\""},
      {std::string("nul\0bell\x07"
                   "del\x7f",
                   13),
       "\"nul\\u0000bell\\u0007del\\u007f\""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"bad\xFF end", "\"bad\xEF\xBF\xBD end\""},
      {"cut \xE2\x82", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"overlong \xC0\xAF", "\"overlong \xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"surrogate \xED\xA0\x80", "\"surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    std::string out;
    write_json_text(out, c.text);
    EXPECT_EQ(out, c.written) << c.text;
  }
}

TEST(WindowListTest, LongTitlesEndOnACharacterBoundary) {
  std::string euros;
  // Each euro sign takes three bytes, so 522 of them make 1566 bytes. The expected text keeps 512
  // characters, 1536 bytes, which shows that the limit counts characters and does not split one.
  for (std::size_t i = 0; i < kLongestListedText + 10; ++i) euros += "\xE2\x82\xAC";
  std::string out;
  write_json_text(out, euros);
  EXPECT_EQ(out, "\"" + euros.substr(0, 3 * kLongestListedText) + "\"");

  // Text of exactly the limit must come through whole, which guards against cutting one character
  // early.
  std::string exact(kLongestListedText, 'a');
  out.clear();
  write_json_text(out, exact);
  EXPECT_EQ(out, "\"" + exact + "\"");
}

TEST(WindowListTest, ArgumentsAndDesktopsThatCannotList) {
  struct Case {
    std::vector<const char*> args;
    std::string start_error;
    bool can_list;
    int status;
    std::string error;
  };
  // The last two rows pin how near misses are treated: "--list" in second place gets the usage
  // text for a window id, and "--lis" is read as an invalid id.
  const Case cases[] = {
      {{"--list", "1"}, "", true, 2, "usage: paneprobe --list\n"},
      {{"--list", "--list"}, "", true, 2, "usage: paneprobe --list\n"},
      {{"--list"}, "paneprobe: enable it\n", true, 1, "paneprobe: enable it\n"},
      {{"--list"},
       "",
       false,
       1,
       "paneprobe: the window system cannot be reached (DISPLAY, WAYLAND_DISPLAY, SWAYSOCK or "
       "the session bus), so its windows cannot be listed\n"},
      {{"1", "--list"}, "", true, 2, "usage: paneprobe <window-id>\n"},
      {{"--lis"}, "", true, 2, "invalid window id\n"},
  };
  for (const Case& c : cases) {
    SimTrackerPlatform platform;
    platform.set_start_error(c.start_error);
    // Without this call the listing stays nullopt, the desktop that cannot list and gives status
    // 1. An empty vector is a different answer: it succeeds and prints nothing.
    if (c.can_list) platform.set_listing(std::vector<ListedWindow>{listed(1, "w", {0, 0, 9, 9})});
    EXPECT_EQ(run_list(platform, c.args), c.status) << c.error;
    EXPECT_EQ(platform.error(), c.error);
    EXPECT_EQ(platform.output(), "");
  }
}

TEST(WindowListTest, AnEmptyDesktopListsNothing) {
  SimTrackerPlatform platform;
  platform.set_listing(std::vector<ListedWindow>{});
  EXPECT_EQ(run_list(platform, {"--list"}), 0);
  EXPECT_EQ(platform.output(), "");
  EXPECT_EQ(platform.error(), "");
}

}  // namespace
}  // namespace paneprobe
