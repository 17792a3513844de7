#include "windows/sway/sway_tree.h"

#include <gtest/gtest.h>

#include <string>

#include "windows/sway/sway_ipc.h"

namespace desktop {
namespace {

// paneprobe's view: a trimmed GET_TREE reply with one output and workspace;
// a tiled native window (id 5) under a title bar, a tiled Xwayland window
// (id 6, X11 id 2097155), a floating one (id 7), a split container (id 8)
// and the scratchpad with a hidden window (id 9) whose X11 id equals the
// tiled window's container id.
constexpr char kFollowedTree[] = R"({"id":1,"type":"root","nodes":[
  {"id":2,"type":"output","nodes":[
    {"id":3,"type":"workspace","rect":{"x":0,"y":0,"width":1280,"height":1024},
     "nodes":[
       {"id":5,"type":"con","pid":50,"visible":true,"window":null,
        "rect":{"x":0,"y":25,"width":640,"height":999},
        "deco_rect":{"x":0,"y":0,"width":640,"height":25}},
       {"id":8,"type":"con","nodes":[
         {"id":6,"type":"con","pid":60,"visible":true,"window":2097155,
          "rect":{"x":640,"y":0,"width":640,"height":1024},
          "deco_rect":{"x":0,"y":0,"width":0,"height":0}}]}],
     "floating_nodes":[
       {"id":7,"type":"floating_con","pid":70,"visible":true,
        "rect":{"x":100,"y":145,"width":204,"height":202},
        "deco_rect":{"x":100,"y":120,"width":204,"height":25}}]}]},
  {"id":4,"type":"output","name":"__i3","nodes":[
    {"id":10,"type":"workspace","name":"__i3_scratch","floating_nodes":[
      {"id":9,"type":"floating_con","pid":90,"visible":false,"window":5,
       "rect":{"x":-48,"y":34,"width":500,"height":400},
       "deco_rect":{"x":0,"y":0,"width":0,"height":0}}]}]}]})";

std::optional<WindowFacts> followed(std::string_view tree_json, std::uint32_t id) {
  std::optional<SwayTree> tree = read_sway_tree(tree_json);
  if (!tree) return std::nullopt;
  const WindowFacts* found = find_sway_window(*tree, id);
  return found != nullptr ? std::optional(*found) : std::nullopt;
}

TEST(SwayTree, FindsWindowsByContainerIdThenByX11Id) {
  struct Case {
    const char* name;
    std::uint32_t id;
    ScreenRect frame;
    bool shown;
  } cases[] = {
      {"tiled, grown by its title bar", 5, {0, 0, 640, 1024}, true},
      {"Xwayland by container id, no title bar", 6, {640, 0, 640, 1024}, true},
      {"Xwayland by X11 id", 2097155, {640, 0, 640, 1024}, true},
      {"floating, title bar above", 7, {100, 120, 204, 227}, true},
      {"in the scratchpad", 9, {-48, 34, 500, 400}, false},
  };
  for (const Case& c : cases) {
    auto facts = followed(kFollowedTree, c.id);
    ASSERT_TRUE(facts && facts->frame) << c.name;
    EXPECT_EQ(facts->frame->x, c.frame.x) << c.name;
    EXPECT_EQ(facts->frame->y, c.frame.y) << c.name;
    EXPECT_EQ(facts->frame->width, c.frame.width) << c.name;
    EXPECT_EQ(facts->frame->height, c.frame.height) << c.name;
    EXPECT_EQ(facts->shown, c.shown) << c.name;
    EXPECT_FALSE(facts->opacity) << "sway reports no opacity";
    EXPECT_FALSE(facts->layer);
  }
}

TEST(SwayTree, NoWindowForOtherNodesUnknownIdsAndBrokenReplies) {
  EXPECT_FALSE(followed(kFollowedTree, 3)) << "a workspace is no window";
  EXPECT_FALSE(followed(kFollowedTree, 2)) << "an output is no window";
  EXPECT_FALSE(followed(kFollowedTree, 4242));
  EXPECT_FALSE(followed(kFollowedTree, 0));
  EXPECT_FALSE(followed("", 5));
  EXPECT_FALSE(followed(R"({"id":1,"nodes":[{"id":5,"type":"con")", 5));
  EXPECT_FALSE(read_sway_tree("[]"));
  // A window without a usable rect is found in the tree but has no frame.
  auto bare = followed(R"({"nodes":[{"id":5,"type":"con","rect":{"x":"1"}}]})", 5);
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->frame);
  EXPECT_FALSE(bare->shown);
}

// Numbers no sway sends, as the fuzz target found them: no wrap-around, no
// conversion out of range.
TEST(SwayTree, NumbersOutOfRangeAreHeldOrLeftOut) {
  auto wide = followed(R"({"nodes":[{"id":5,"type":"con","pid":1,
      "rect":{"x":0,"y":0,"width":1e300,"height":10}}]})",
                       5);
  ASSERT_TRUE(wide);
  EXPECT_FALSE(wide->frame) << "a width out of range is no width";
  auto edge = followed(R"({"nodes":[{"id":5,"type":"con","pid":1,
      "rect":{"x":-2147483648,"y":0,"width":10,"height":10},
      "window_rect":{"x":-1,"y":0,"width":10,"height":10}}]})",
                       5);
  ASSERT_TRUE(edge);
  EXPECT_EQ(edge->content.x, -2147483648) << "held at the lowest, not wrapped";
  auto tall = followed(R"({"nodes":[{"id":5,"type":"con","pid":1,
      "rect":{"x":0,"y":-2147483647,"width":10,"height":2147483647},
      "deco_rect":{"x":0,"y":0,"width":1,"height":25}}]})",
                       5);
  ASSERT_TRUE(tall && tall->frame);
  EXPECT_EQ(tall->frame->y, -2147483648);
  EXPECT_EQ(tall->frame->height, 2147483647);
  EXPECT_FALSE(followed(R"({"nodes":[{"id":4294967301,"type":"con","pid":1}]})", 5))
      << "an id above 32 bits is no id, not its low bits";
}

TEST(SwayTree, ContainerIdWinsOverAnEqualX11Id) {
  // Window 9's X11 id is 5, which is also the tiled window's container id.
  auto facts = followed(kFollowedTree, 5);
  ASSERT_TRUE(facts && facts->frame);
  EXPECT_EQ(facts->frame->width, 640);
}

TEST(SwayTree, ASplitContainerIsFollowedButIsNoApplicationWindow) {
  const std::optional<SwayTree> tree = read_sway_tree(kFollowedTree);
  ASSERT_TRUE(tree);
  ASSERT_TRUE(find_sway_window(*tree, 8));
  for (const WindowFacts& facts : tree->windows) EXPECT_NE(facts.id, 8u);
  EXPECT_EQ(tree->windows.size(), 4u);
}

// tapdeck's view: a native GTK window tiled on the left (focused), an
// Xwayland window tiled on the right, a native floating dialog over both,
// and a window of the same process as the first one in the scratchpad.
constexpr char kPlacedTree[] = R"({"id":1,"type":"root","nodes":[{"id":2,"type":"output","nodes":[
  {"id":3,"type":"workspace","rect":{"x":0,"y":0,"width":1280,"height":1024},"nodes":[
    {"id":5,"type":"con","pid":100,"name":"Notes","shell":"xdg_shell","app_id":"notes",
     "visible":true,"focused":true,"rect":{"x":0,"y":25,"width":640,"height":999},
     "window_rect":{"x":2,"y":0,"width":636,"height":997}},
    {"id":6,"type":"con","pid":200,"name":"Calc","shell":"xwayland","visible":true,
     "window":4194307,"window_properties":{"class":"XCalc"},
     "rect":{"x":640,"y":25,"width":640,"height":999},
     "window_rect":{"x":2,"y":0,"width":636,"height":997}}],
   "floating_nodes":[
    {"id":7,"type":"floating_con","pid":300,"name":"Dialog","shell":"xdg_shell",
     "visible":true,"rect":{"x":500,"y":400,"width":304,"height":202},
     "window_rect":{"x":2,"y":0,"width":300,"height":200}}]}]},
  {"id":4,"type":"output","name":"__i3","nodes":[{"id":8,"type":"workspace","floating_nodes":[
    {"id":9,"type":"floating_con","pid":100,"name":"Hidden","shell":"xdg_shell",
     "visible":false,"rect":{"x":0,"y":0,"width":300,"height":300},
     "window_rect":{"x":0,"y":0,"width":300,"height":300}}]}]}]})";

// A source that lists a parsed tree, for the questions every source answers
// from its list.
class ListedWindows : public WindowSource {
 public:
  explicit ListedWindows(SwayTree tree) : tree_(std::move(tree)) {}
  std::vector<WindowFacts> windows() override { return tree_.windows; }
  std::optional<WindowFacts> window(std::uint32_t) override { return std::nullopt; }

 private:
  SwayTree tree_;
};

ListedWindows placed_desktop() {
  std::optional<SwayTree> tree = read_sway_tree(kPlacedTree);
  EXPECT_TRUE(tree);
  return ListedWindows(tree.value_or(SwayTree{}));
}

TEST(SwayTree, TheWindowAtAPointIsTheTopmostShownContentHoldingIt) {
  ListedWindows desktop = placed_desktop();
  struct Case {
    std::int32_t x, y;
    std::uint32_t window;  // 0: none
  } cases[] = {
      {10, 30, 5},    // the tiled native window's content
      {1, 30, 0},     // its border
      {10, 10, 0},    // its title bar
      {700, 100, 6},  // the Xwayland window
      {600, 450, 7},  // the floating dialog over the first window
      {700, 450, 7},  // and over the second
      {100, 100, 5},  // not the scratchpad window, which is hidden
  };
  for (const Case& c : cases) {
    auto found = desktop.window_at(c.x, c.y);
    EXPECT_EQ(found ? found->id : 0u, c.window) << c.x << "," << c.y;
  }
}

TEST(SwayTree, DescribesPlacesProcessesAndTheFocus) {
  ListedWindows desktop = placed_desktop();
  const std::optional<WindowFacts> notes = desktop.focused_window();
  ASSERT_TRUE(notes);
  EXPECT_EQ(notes->id, 5u);
  EXPECT_EQ(notes->pid, 100u);
  EXPECT_EQ(notes->title, "Notes");
  EXPECT_EQ(notes->app_id, "notes");
  EXPECT_EQ(notes->content.x, 2);
  EXPECT_EQ(notes->content.y, 25);
  EXPECT_EQ(notes->content.width, 636);
  EXPECT_TRUE(notes->content_relative) << "native windows report window-relative extents";
  auto calc = desktop.window_at(700, 100);
  ASSERT_TRUE(calc);
  EXPECT_FALSE(calc->content_relative) << "Xwayland windows report screen coordinates";
  EXPECT_EQ(calc->x11_id, 4194307u);
  EXPECT_EQ(calc->app_id, "XCalc");
  EXPECT_EQ(desktop.windows().size(), 4u) << "every window, the hidden one too";
  const std::vector<WindowFacts> of_100 = desktop.windows_of(100);
  ASSERT_EQ(of_100.size(), 2u);
  EXPECT_EQ(of_100[0].id, 5u) << "shown windows before hidden ones";
  EXPECT_EQ(of_100[1].id, 9u);
}

TEST(SwayIpc, FramesMessagesWithTheMagicLengthAndType) {
  const std::string header = encode_sway_header(17, kSwayGetTree);
  ASSERT_EQ(header.size(), kSwayHeaderSize);
  EXPECT_EQ(header.substr(0, 6), "i3-ipc");
  std::uint32_t size = 0, type = 0;
  ASSERT_TRUE(decode_sway_header(header, &size, &type));
  EXPECT_EQ(size, 17u);
  EXPECT_EQ(type, kSwayGetTree);
  EXPECT_FALSE(decode_sway_header("i3-ipX" + header.substr(6), &size, &type));
  EXPECT_FALSE(decode_sway_header(header.substr(0, 13), &size, &type));
}

}  // namespace
}  // namespace desktop
