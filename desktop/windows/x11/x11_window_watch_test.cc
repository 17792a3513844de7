/*
 * Checks which parts of a watch an event marks stale, and which parts the next poll then reads,
 * using made-up ids and no X connection. Hand-built events from a table run through
 * stale_parts_after against one fixed watch, in which the window sits two levels below the root's
 * child. The remaining tests alter a fresh copy of that watch, such as its ancestors, stale bits
 * or facts, to reach cases that the table's fixed watch can't show. The same atom ids go into the
 * events, the facts and the atoms, so a comparison matches only where a test means it to.
 */
#include "windows/x11/x11_window_watch.h"

#include <gtest/gtest.h>

#include <string>

namespace desktop {
namespace {

// Atom ids as fake_atoms() in the facts tests lays them out.
constexpr std::uint32_t kFrameExtents = 301, kWmState = 302, kHidden = 303, kAbove = 304,
                        kOpacity = 306, kWindowType = 307, kNormalType = 501;
constexpr std::uint32_t kOtherAtom = 999;

// The values go in by position. Type ids count up from 500 in the order of kWindowTypeLayers, so
// kNormalType, 501, is the id of that table's second entry; reordering the table changes what 501
// stands for.
X11Atoms fake_atoms() {
  X11Atoms atoms{kFrameExtents, kWmState, kHidden, kAbove, 305, kOpacity, kWindowType, {}};
  std::uint32_t next = 500;
  for (const WindowTypeLayer& type : kWindowTypeLayers) {
    atoms.type_layers.emplace_back(next++, type.layer);
  }
  return atoms;
}

// A client window 10 inside 20 inside the frame 30, below root 1.
constexpr xcb_window_t kWindow = 10, kInner = 20, kFrame = 30, kStranger = 99;

X11Watch framed_watch() {
  X11Watch watch;
  watch.window = kWindow;
  watch.root = 1;
  watch.frame = kFrame;
  watch.ancestors = {kInner, kFrame};
  // With a type present, override-redirect does not decide the layer, so parts_to_read adds
  // nothing of its own. Clearing the types brings the attributes in.
  watch.facts.types = {kNormalType};
  // The default is kStaleEverything, which would hide what a test adds.
  watch.stale = 0;
  return watch;
}

// Room for any core event; each kind names its window at its own offset.
union Event {
  xcb_generic_event_t generic;
  xcb_configure_notify_event_t configure;
  xcb_gravity_notify_event_t gravity;
  xcb_map_notify_event_t map;
  xcb_unmap_notify_event_t unmap;
  xcb_reparent_notify_event_t reparent;
  xcb_destroy_notify_event_t destroy;
  xcb_property_notify_event_t property;
};

Event event_about(std::uint8_t type, xcb_window_t window, std::uint32_t atom = XCB_NONE) {
  // The braces initialise the union's first member. The generic event is also the largest, so
  // keeping it first leaves no byte unset for the other kinds.
  Event event{};
  event.generic.response_type = type;
  // The mask drops the sent-by-client bit only for choosing the member; response_type keeps it. A
  // sent configure, 22 | 0x80 = 150, still takes the case for 22. Types without a case, such as an
  // error's 0, store no window.
  switch (type & 0x7f) {
    case XCB_CONFIGURE_NOTIFY:
      event.configure.event = event.configure.window = window;
      break;
    case XCB_GRAVITY_NOTIFY:
      event.gravity.event = event.gravity.window = window;
      break;
    case XCB_MAP_NOTIFY:
      event.map.event = event.map.window = window;
      break;
    case XCB_UNMAP_NOTIFY:
      event.unmap.event = event.unmap.window = window;
      break;
    case XCB_REPARENT_NOTIFY:
      event.reparent.event = event.reparent.window = window;
      break;
    case XCB_DESTROY_NOTIFY:
      event.destroy.event = event.destroy.window = window;
      break;
    case XCB_PROPERTY_NOTIFY:
      event.property.window = window;
      event.property.atom = atom;
      break;
  }
  return event;
}

// One row of the table. The atom counts for property events alone, and stale is the exact mask
// expected, 0 meaning that the event is ignored. GoogleTest builds the test's name from name, so
// it must be unique and made of letters and digits.
struct EventCase {
  const char* name;
  std::uint8_t type;
  xcb_window_t window;
  std::uint32_t atom;
  unsigned stale;
};

class StaleAfterEventTest : public testing::TestWithParam<EventCase> {};

TEST_P(StaleAfterEventTest, MarksWhatTheEventSaysMayHaveChanged) {
  const EventCase& c = GetParam();
  Event event = event_about(c.type, c.window, c.atom);
  EXPECT_EQ(stale_parts_after(event.generic, framed_watch(), fake_atoms()), c.stale);
}

constexpr std::uint8_t kSentByClient = 0x80;

INSTANTIATE_TEST_SUITE_P(
    Table, StaleAfterEventTest,
    testing::Values(
        EventCase{"WindowConfigured", XCB_CONFIGURE_NOTIFY, kWindow, 0, kStaleGeometry},
        // Ancestors moving carry the window along without telling it.
        EventCase{"FrameConfigured", XCB_CONFIGURE_NOTIFY, kFrame, 0, kStaleGeometry},
        EventCase{"InnerAncestorConfigured", XCB_CONFIGURE_NOTIFY, kInner, 0, kStaleGeometry},
        EventCase{"StrangerConfigured", XCB_CONFIGURE_NOTIFY, kStranger, 0, 0},
        // Window managers send these after moving the frame.
        EventCase{"SentConfigure", XCB_CONFIGURE_NOTIFY | kSentByClient, kWindow, 0,
                  kStaleGeometry},
        EventCase{"AncestorGravity", XCB_GRAVITY_NOTIFY, kInner, 0, kStaleGeometry},
        EventCase{"WindowMapped", XCB_MAP_NOTIFY, kWindow, 0, kStaleAttributes},
        EventCase{"FrameUnmapped", XCB_UNMAP_NOTIFY, kFrame, 0, kStaleAttributes},
        EventCase{"StrangerUnmapped", XCB_UNMAP_NOTIFY, kStranger, 0, 0},
        EventCase{"WindowReparented", XCB_REPARENT_NOTIFY, kWindow, 0, kStaleTree},
        EventCase{"AncestorReparented", XCB_REPARENT_NOTIFY, kInner, 0, kStaleTree},
        EventCase{"WindowDestroyed", XCB_DESTROY_NOTIFY, kWindow, 0, kStaleTree},
        EventCase{"FrameDestroyed", XCB_DESTROY_NOTIFY, kFrame, 0, kStaleTree},
        EventCase{"StrangerDestroyed", XCB_DESTROY_NOTIFY, kStranger, 0, 0},
        EventCase{"FrameExtents", XCB_PROPERTY_NOTIFY, kWindow, kFrameExtents, kStaleFrameExtents},
        EventCase{"WmState", XCB_PROPERTY_NOTIFY, kWindow, kWmState, kStaleStates},
        EventCase{"WindowType", XCB_PROPERTY_NOTIFY, kWindow, kWindowType, kStaleTypes},
        EventCase{"Opacity", XCB_PROPERTY_NOTIFY, kWindow, kOpacity, kStaleOpacity},
        EventCase{"OtherProperty", XCB_PROPERTY_NOTIFY, kWindow, kOtherAtom, 0},
        EventCase{"FrameOpacity", XCB_PROPERTY_NOTIFY, kFrame, kOpacity, kStaleFrameOpacity},
        // Only the window's own state counts, and only the frame's opacity.
        EventCase{"FrameState", XCB_PROPERTY_NOTIFY, kFrame, kWmState, 0},
        EventCase{"InnerAncestorOpacity", XCB_PROPERTY_NOTIFY, kInner, kOpacity, 0},
        EventCase{"StrangerOpacity", XCB_PROPERTY_NOTIFY, kStranger, kOpacity, 0},
        // Errors of unwatching windows that are gone, and events we never asked for.
        EventCase{"Error", 0, kWindow, 0, 0}, EventCase{"Expose", XCB_EXPOSE, kWindow, 0, 0}),
    [](const testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

TEST(StaleAfterEventTest, UnframedWindowOpacityIsItsOwn) {
  X11Watch watch = framed_watch();
  watch.ancestors.clear();
  // The window now matches both the window and the frame. property_part tests the window first, so
  // the change counts as its own opacity, not the frame's.
  watch.frame = kWindow;
  Event event = event_about(XCB_PROPERTY_NOTIFY, kWindow, kOpacity);
  EXPECT_EQ(stale_parts_after(event.generic, watch, fake_atoms()), kStaleOpacity);
}

TEST(PartsToReadTest, OnlyWhatIsStale) {
  X11Watch watch = framed_watch();
  EXPECT_EQ(parts_to_read(watch, fake_atoms()), 0u);
  watch.stale = kStaleOpacity | kStaleGeometry;
  EXPECT_EQ(parts_to_read(watch, fake_atoms()), kStaleOpacity | kStaleGeometry);
  // The tree bit alone widens to the full mask, 1 to 255, whereas the two bits above came back
  // unchanged as 4 | 64 = 68.
  watch.stale = kStaleTree;
  EXPECT_EQ(parts_to_read(watch, fake_atoms()), kStaleEverything);
}

TEST(PartsToReadTest, AttributesEveryPollWhileOverrideRedirectDecidesTheLayer) {
  X11Watch watch = framed_watch();
  watch.facts.types.clear();
  EXPECT_EQ(parts_to_read(watch, fake_atoms()), kStaleAttributes);
  // An above state settles the layer even without a type, so the flag need not be read again and
  // the mask falls back to 0.
  watch.facts.states = {kAbove};
  EXPECT_EQ(parts_to_read(watch, fake_atoms()), 0u);
}

}  // namespace
}  // namespace desktop
