#include "sway/sway_tree.h"

#include <gtest/gtest.h>

#include <string>

#include "sway/sway_ipc.h"

namespace paneprobe {
namespace {

// A trimmed GET_TREE reply: one output and workspace; a tiled native window
// (id 5) under a title bar, a tiled Xwayland window (id 6, X11 id 2097155),
// a floating one (id 7), a split container (id 8) and the scratchpad with a
// hidden window (id 9) whose X11 id equals the tiled window's container id.
constexpr char kTree[] = R"({"id":1,"type":"root","nodes":[
  {"id":2,"type":"output","nodes":[
    {"id":3,"type":"workspace","rect":{"x":0,"y":0,"width":1280,"height":1024},
     "nodes":[
       {"id":5,"type":"con","visible":true,"window":null,
        "rect":{"x":0,"y":25,"width":640,"height":999},
        "deco_rect":{"x":0,"y":0,"width":640,"height":25}},
       {"id":8,"type":"con","nodes":[
         {"id":6,"type":"con","visible":true,"window":2097155,
          "rect":{"x":640,"y":0,"width":640,"height":1024},
          "deco_rect":{"x":0,"y":0,"width":0,"height":0}}]}],
     "floating_nodes":[
       {"id":7,"type":"floating_con","visible":true,
        "rect":{"x":100,"y":145,"width":204,"height":202},
        "deco_rect":{"x":100,"y":120,"width":204,"height":25}}]}]},
  {"id":4,"type":"output","name":"__i3","nodes":[
    {"id":10,"type":"workspace","name":"__i3_scratch","floating_nodes":[
      {"id":9,"type":"floating_con","visible":false,"window":5,
       "rect":{"x":-48,"y":34,"width":500,"height":400},
       "deco_rect":{"x":0,"y":0,"width":0,"height":0}}]}]}]})";

struct TreeCase {
  const char* name;
  std::uint32_t id;
  double x, y, width, height;
  bool on_screen;
};

TEST(SwayTree, DescribesWindowsByContainerIdThenByX11Id) {
  const TreeCase cases[] = {
      {"tiled, grown by its title bar", 5, 0, 0, 640, 1024, true},
      {"Xwayland by container id, no title bar", 6, 640, 0, 640, 1024, true},
      {"Xwayland by X11 id", 2097155, 640, 0, 640, 1024, true},
      {"floating, title bar above", 7, 100, 120, 204, 227, true},
      {"in the scratchpad", 9, -48, 34, 500, 400, false},
  };
  for (const TreeCase& c : cases) {
    auto description = describe_sway_window(kTree, c.id);
    ASSERT_TRUE(description && description->bounds) << c.name;
    EXPECT_EQ(description->bounds->x, c.x) << c.name;
    EXPECT_EQ(description->bounds->y, c.y) << c.name;
    EXPECT_EQ(description->bounds->width, c.width) << c.name;
    EXPECT_EQ(description->bounds->height, c.height) << c.name;
    EXPECT_EQ(description->on_screen, c.on_screen) << c.name;
    EXPECT_FALSE(description->alpha) << "sway reports no opacity";
    EXPECT_FALSE(description->layer);
  }
}

TEST(SwayTree, NoWindowForOtherNodesUnknownIdsAndBrokenReplies) {
  EXPECT_FALSE(describe_sway_window(kTree, 3)) << "a workspace is no window";
  EXPECT_FALSE(describe_sway_window(kTree, 2)) << "an output is no window";
  EXPECT_FALSE(describe_sway_window(kTree, 4242));
  EXPECT_FALSE(describe_sway_window("", 5));
  EXPECT_FALSE(describe_sway_window(R"({"id":1,"nodes":[{"id":5,"type":"con")", 5));
  // A window without a usable rect is found in the tree but has no bounds.
  auto bare = describe_sway_window(R"({"nodes":[{"id":5,"type":"con","rect":{"x":"1"}}]})", 5);
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->bounds);
  EXPECT_FALSE(bare->on_screen);
}

TEST(SwayTree, ContainerIdWinsOverAnEqualX11Id) {
  // Window 9's X11 id is 5, which is also the tiled window's container id.
  auto description = describe_sway_window(kTree, 5);
  ASSERT_TRUE(description && description->bounds);
  EXPECT_EQ(description->bounds->width, 640);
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
}  // namespace paneprobe
