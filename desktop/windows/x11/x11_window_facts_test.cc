/*
 * Checks the rules that turn X11WindowFacts into frame, layer, opacity and visibility, with
 * made-up atom numbers in place of a server. Tables of cases drive the frame and layer tests, and
 * the layer table runs twice: once against expected layers, once to hold the override-redirect
 * rule to the same cases. fake_atoms and type_atom number the window types independently, so both
 * must walk kWindowTypeLayers from the same start.
 */
#include "windows/x11/x11_window_facts.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace desktop {
namespace {

// Must stay outside the numbers fake_atoms hands out, 301 to 307 and 500 upwards, one for each
// window type.
constexpr std::uint32_t kUnknownType = 999;

X11Atoms fake_atoms() {
  // Filled in declaration order, which makes 303 state_hidden, 304 state_above and 305
  // state_below; the layer table uses these numbers literally.
  X11Atoms atoms{301, 302, 303, 304, 305, 306, 307, {}};
  // Entry i of kWindowTypeLayers gets atom 500 + i, so the dock type, at index 6, is 506.
  std::uint32_t next = 500;
  for (const WindowTypeLayer& type : kWindowTypeLayers) {
    atoms.type_layers.emplace_back(next++, type.layer);
  }
  return atoms;
}

std::uint32_t type_atom(std::string_view name) {
  std::uint32_t next = 500;
  for (const WindowTypeLayer& type : kWindowTypeLayers) {
    if (type.atom_name == name) return next;
    ++next;
  }
  // Records a failure without stopping; the 0 returned then matches no type.
  ADD_FAILURE() << "no window type " << name;
  return 0;
}

X11WindowFacts client_at(std::int32_t x, std::int32_t y, std::uint32_t width,
                         std::uint32_t height) {
  X11WindowFacts facts;
  facts.root_x = x;
  facts.root_y = y;
  facts.width = width;
  facts.height = height;
  // Viewable by default, so a test of visibility has to switch it off itself.
  facts.viewable = true;
  return facts;
}

struct BoundsCase {
  const char* name;
  std::uint32_t border_width;
  // In the order left, right, top, bottom; empty means that the window manager set none.
  std::vector<std::uint32_t> frame_extents;
  ScreenRect expected;
};

class BoundsTest : public testing::TestWithParam<BoundsCase> {};

TEST_P(BoundsTest, OuterRectangleOnTheRoot) {
  // Each expected rectangle in the table is worked out from this one. With border 2 and extents
  // {1, 1, 20, 5}, y is 140 - 2 - 20 = 118 and the height is 200 + 4 + 20 + 5 = 229.
  X11WindowFacts facts = client_at(101, 140, 300, 200);
  facts.border_width = GetParam().border_width;
  facts.frame_extents = GetParam().frame_extents;
  ScreenRect bounds = x11_window_frame(facts);
  const ScreenRect& expected = GetParam().expected;
  EXPECT_EQ(bounds.x, expected.x);
  EXPECT_EQ(bounds.y, expected.y);
  EXPECT_EQ(bounds.width, expected.width);
  EXPECT_EQ(bounds.height, expected.height);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BoundsTest,
    testing::Values(BoundsCase{"Undecorated", 0, {}, {101, 140, 300, 200}},
                    // openbox's default decorations: left, right, top, bottom.
                    BoundsCase{"FrameExtents", 0, {1, 1, 20, 5}, {100, 120, 302, 225}},
                    BoundsCase{"Border", 2, {}, {99, 138, 304, 204}},
                    BoundsCase{"BorderAndExtents", 2, {1, 1, 20, 5}, {98, 118, 306, 229}},
                    BoundsCase{"MalformedExtentsIgnored", 0, {1, 1, 20}, {101, 140, 300, 200}}),
    [](const testing::TestParamInfo<BoundsCase>& info) { return std::string(info.param.name); });

TEST(BoundsTest, OffScreenOriginStaysNegative) {
  // Windows may lie left of or above the root's origin, so a negative position must come through
  // without clamping or wrapping.
  ScreenRect bounds = x11_window_frame(client_at(-50, -30000, 10, 10));
  EXPECT_EQ(bounds.x, -50);
  EXPECT_EQ(bounds.y, -30000);
}

struct LayerCase {
  const char* name;
  std::vector<std::uint32_t> types;
  std::vector<std::uint32_t> states;
  bool override_redirect;
  std::int32_t layer;
};

class LayerTest : public testing::TestWithParam<LayerCase> {};

TEST_P(LayerTest, LayerFromTypeStateAndRedirect) {
  X11WindowFacts facts = client_at(0, 0, 100, 100);
  facts.types = GetParam().types;
  facts.states = GetParam().states;
  facts.override_redirect = GetParam().override_redirect;
  EXPECT_EQ(x11_window_layer(facts, fake_atoms()), GetParam().layer);
}

// X reports no change of override-redirect, so a poll reads it again
// whenever this rule says it decides the layer; the rule must agree with
// the layer table.
TEST_P(LayerTest, OverrideRedirectMattersExactlyWhereTheRuleSays) {
  X11WindowFacts facts = client_at(0, 0, 100, 100);
  facts.types = GetParam().types;
  facts.states = GetParam().states;
  facts.override_redirect = false;
  // The same window is evaluated with the flag off and on, which ignores the case's own
  // override_redirect; the rule must say yes exactly when the two layers differ. With no type and
  // no state they are 0 and 101.
  std::int32_t managed = x11_window_layer(facts, fake_atoms());
  facts.override_redirect = true;
  std::int32_t unmanaged = x11_window_layer(facts, fake_atoms());
  EXPECT_EQ(managed != unmanaged, x11_layer_depends_on_override_redirect(facts, fake_atoms()));
}

const X11Atoms kAtoms = fake_atoms();

// The cases pin the precedence: a known type with a non-zero layer, then the above and below
// states, then override-redirect for windows without a known type. UnmanagedButTypedNormal shows
// that a known type on layer 0 still rules out the popup layer.
INSTANTIATE_TEST_SUITE_P(
    Table, LayerTest,
    testing::Values(
        LayerCase{"NoType", {}, {}, false, 0},
        LayerCase{"Normal", {type_atom("_NET_WM_WINDOW_TYPE_NORMAL")}, {}, false, 0},
        LayerCase{"Dialog", {type_atom("_NET_WM_WINDOW_TYPE_DIALOG")}, {}, false, 0},
        LayerCase{"Dock", {type_atom("_NET_WM_WINDOW_TYPE_DOCK")}, {}, false, 20},
        LayerCase{"Desktop", {type_atom("_NET_WM_WINDOW_TYPE_DESKTOP")}, {}, false, -1000},
        LayerCase{"Notification", {type_atom("_NET_WM_WINDOW_TYPE_NOTIFICATION")}, {}, false, 25},
        LayerCase{"Tooltip", {type_atom("_NET_WM_WINDOW_TYPE_TOOLTIP")}, {}, true, 200},
        LayerCase{"UnknownTypeSkipped",
                  {kUnknownType, type_atom("_NET_WM_WINDOW_TYPE_DOCK")},
                  {},
                  false,
                  20},
        LayerCase{"FirstKnownTypeWins",
                  {type_atom("_NET_WM_WINDOW_TYPE_NORMAL"), type_atom("_NET_WM_WINDOW_TYPE_DOCK")},
                  {},
                  false,
                  0},
        LayerCase{"AlwaysOnTop", {type_atom("_NET_WM_WINDOW_TYPE_NORMAL")}, {304}, false, 3},
        LayerCase{"AlwaysBelow", {}, {305}, false, -1},
        LayerCase{
            "DockTypeBeatsAboveState", {type_atom("_NET_WM_WINDOW_TYPE_DOCK")}, {304}, false, 20},
        LayerCase{"OtherStatesIgnored", {}, {303, kUnknownType}, false, 0},
        LayerCase{"UnmanagedPopup", {}, {}, true, 101},
        LayerCase{
            "UnmanagedButTypedNormal", {type_atom("_NET_WM_WINDOW_TYPE_NORMAL")}, {}, true, 0}),
    [](const testing::TestParamInfo<LayerCase>& info) { return std::string(info.param.name); });

TEST(LayerTest, UninternedAtomsMatchNothing) {
  // An atom the server could not intern is 0; a stray 0 in a list must not
  // read as that state or type.
  X11Atoms atoms = fake_atoms();
  atoms.state_above = 0;
  // Entry 0 is the desktop type, so a false match on 0 would give -1000, and one on the state
  // would give 3; both differ from the expected 0.
  atoms.type_layers[0].first = 0;
  X11WindowFacts facts = client_at(0, 0, 100, 100);
  facts.states = {0};
  facts.types = {0};
  EXPECT_EQ(x11_window_layer(facts, atoms), 0);
}

TEST(AlphaTest, WindowOpacityThenFrameOpacity) {
  X11WindowFacts facts = client_at(0, 0, 100, 100);
  EXPECT_EQ(x11_window_alpha(facts), std::nullopt);
  // A present 0 means fully transparent and must not read as unset.
  facts.frame_opacity = 0;
  EXPECT_EQ(x11_window_alpha(facts), 0.0);
  // The frame's opacity of 0 is still set here, so 1.0 proves that the window's own value takes
  // precedence.
  facts.opacity = 0xFFFFFFFFu;
  EXPECT_EQ(x11_window_alpha(facts), 1.0);
  facts.opacity = 0x7FFFFFFFu;
  // Half of an odd maximum is not exact: 2147483647 / 4294967295 falls short of 0.5 by about
  // 1.2e-10, within the tolerance.
  EXPECT_NEAR(*x11_window_alpha(facts), 0.5, 1e-9);
}

TEST(OnScreenTest, ViewableAndNotHidden) {
  X11WindowFacts facts = client_at(0, 0, 100, 100);
  EXPECT_EQ(describe_x11_window(1, facts, kAtoms).shown, true);
  // The window is still viewable, so the hidden state alone must be enough to make it not shown.
  facts.states = {kAtoms.state_hidden};
  EXPECT_EQ(describe_x11_window(1, facts, kAtoms).shown, false);
  // Cleared so that the last check fails visibility through viewable alone.
  facts.states.clear();
  facts.viewable = false;
  EXPECT_EQ(describe_x11_window(1, facts, kAtoms).shown, false);
}

// tapdeck places accessibility extents from the content; paneprobe reports
// the frame.
TEST(DescribeTest, TheContentLeavesOutBorderAndDecorations) {
  X11WindowFacts facts = client_at(101, 140, 300, 200);
  facts.border_width = 2;
  facts.frame_extents = {1, 1, 20, 5};
  WindowFacts described = describe_x11_window(0x400001, facts, kAtoms);
  EXPECT_EQ(described.id, 0x400001u);
  EXPECT_EQ(described.x11_id, 0x400001u);
  // The frame moves out by border and left extent, 101 - 2 - 1 = 98, while the content below keeps
  // the numbers given to client_at.
  EXPECT_EQ(described.frame->x, 98);
  EXPECT_EQ(described.frame->height, 229);
  EXPECT_EQ(described.content.x, 101);
  EXPECT_EQ(described.content.y, 140);
  EXPECT_EQ(described.content.width, 300);
  EXPECT_EQ(described.content.height, 200);
}

}  // namespace
}  // namespace desktop
