// Runs against a real, otherwise idle X server (a private Xvfb without a
// window manager): what is held down, the keymap and the wheel buttons are
// read back from the server through a second connection.
// gtest first: the X headers define None, which gtest uses as a name.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "input/device_actuator_events.h"
#include "platform.h"
#include "xtest/xtest_device.h"

namespace tapdeck {
namespace {

constexpr std::uint16_t kKeyV = 0x09;
constexpr std::uint16_t kKeyQ = 0x0C;
constexpr std::uint16_t kKeyF13 = 0x69;
constexpr std::uint64_t kAllModifiers =
    kEventFlagCommand | kEventFlagControl | kEventFlagAlternate | kEventFlagShift;

class XvfbInput : public ::testing::Test {
 protected:
  void SetUp() override {
    observer_ = XOpenDisplay(nullptr);
    ASSERT_NE(observer_, nullptr) << "needs an X server in DISPLAY";
    events_ = std::make_unique<DeviceActuatorEvents>(XTestDevice::open);
  }
  void TearDown() override {
    events_.reset();
    if (observer_ != nullptr) restore_rows();
    if (observer_ != nullptr) XCloseDisplay(observer_);
  }

  // Creates, flags and posts one key event, then releases it.
  void post_key(std::uint16_t code, bool down, std::uint64_t flags) {
    EventRef event = events_->create_keyboard_event(code, down);
    ASSERT_NE(event, nullptr);
    events_->set_event_flags(event, flags);
    events_->post_event(event);
    events_->release_event(event);
  }

  void post_mouse(MouseEventType type, double x, double y) {
    EventRef event = events_->create_mouse_event(type, x, y);
    ASSERT_NE(event, nullptr);
    events_->post_event(event);
    events_->release_event(event);
  }

  // The key codes the server holds down, read after our requests arrived.
  std::vector<KeyCode> keys_down() {
    XSync(observer_, False);
    char keymap[32] = {};
    XQueryKeymap(observer_, keymap);
    std::vector<KeyCode> down;
    for (int code = 0; code < 256; ++code) {
      if (keymap[code / 8] & (1 << (code % 8))) down.push_back(static_cast<KeyCode>(code));
    }
    return down;
  }

  // Asks the server itself: Xlib's keymap cache would not see a change.
  std::vector<KeyCode> keycodes_typing(KeySym keysym) {
    int min_code = 0, max_code = 0, per_code = 0;
    XDisplayKeycodes(observer_, &min_code, &max_code);
    KeySym* map = XGetKeyboardMapping(observer_, static_cast<KeyCode>(min_code),
                                      max_code - min_code + 1, &per_code);
    std::vector<KeyCode> found;
    for (int code = min_code; code <= max_code; ++code) {
      for (int level = 0; level < per_code; ++level) {
        if (map[(code - min_code) * per_code + level] == keysym) {
          found.push_back(static_cast<KeyCode>(code));
          break;
        }
      }
    }
    XFree(map);
    return found;
  }

  KeyCode code_of(KeySym keysym) { return XKeysymToKeycode(observer_, keysym); }

  // Changes the mapping of `keycode` to `keysym` alone (NoSymbol: nothing),
  // as another client would; TearDown puts the old rows back.
  void remap(KeyCode keycode, KeySym keysym) {
    int per_code = 0;
    KeySym* old = XGetKeyboardMapping(observer_, keycode, 1, &per_code);
    saved_rows_.push_back({keycode, std::vector<KeySym>(old, old + per_code)});
    XFree(old);
    KeySym row[1] = {keysym};
    XChangeKeyboardMapping(observer_, keycode, 1, row, 1);
    XSync(observer_, False);
  }

  std::vector<KeyCode> keycodes_typing_nothing() {
    std::vector<KeyCode> free_codes;
    int min_code = 0, max_code = 0, per_code = 0;
    XDisplayKeycodes(observer_, &min_code, &max_code);
    KeySym* map = XGetKeyboardMapping(observer_, static_cast<KeyCode>(min_code),
                                      max_code - min_code + 1, &per_code);
    for (int code = min_code; code <= max_code; ++code) {
      const KeySym* row = map + (code - min_code) * per_code;
      if (std::all_of(row, row + per_code, [](KeySym s) { return s == NoSymbol; })) {
        free_codes.push_back(static_cast<KeyCode>(code));
      }
    }
    XFree(map);
    return free_codes;
  }

  void restore_rows() {
    for (auto it = saved_rows_.rbegin(); it != saved_rows_.rend(); ++it) {
      XChangeKeyboardMapping(observer_, it->first, static_cast<int>(it->second.size()),
                             it->second.data(), 1);
    }
    saved_rows_.clear();
    XSync(observer_, False);
  }

  std::vector<std::pair<KeyCode, std::vector<KeySym>>> saved_rows_;

  unsigned pointer_buttons_and_position(int* x, int* y) {
    Window root = 0, child = 0;
    int win_x = 0, win_y = 0;
    unsigned mask = 0;
    XSync(observer_, False);
    XQueryPointer(observer_, DefaultRootWindow(observer_), &root, &child, x, y, &win_x, &win_y,
                  &mask);
    return mask;
  }

  Display* observer_ = nullptr;
  std::unique_ptr<DeviceActuatorEvents> events_;
};

TEST_F(XvfbInput, ShortcutHoldsItsModifiersOnlyUntilTheKeyGoesUp) {
  post_key(kKeyV, true, kAllModifiers);
  std::vector<KeyCode> held = {code_of(XK_Control_L), code_of(XK_Alt_L), code_of(XK_Shift_L),
                               code_of(XK_Super_L), code_of(XK_v)};
  std::sort(held.begin(), held.end());
  EXPECT_EQ(keys_down(), held);

  post_key(kKeyV, false, kAllModifiers);
  EXPECT_TRUE(keys_down().empty());
}

TEST_F(XvfbInput, KeyUpReleasesModifiersEvenWhenItsOwnFlagsAreEmpty) {
  post_key(kKeyV, true, kEventFlagControl);
  post_key(kKeyV, false, 0);
  EXPECT_TRUE(keys_down().empty());
}

TEST_F(XvfbInput, NothingStaysDownWhenTheBackendGoesAwayMidAction) {
  post_key(kKeyV, true, kEventFlagControl | kEventFlagShift);
  post_mouse(MouseEventType::left_mouse_down, 40, 50);
  int x = 0, y = 0;
  ASSERT_TRUE(pointer_buttons_and_position(&x, &y) & Button1Mask);
  ASSERT_FALSE(keys_down().empty());

  events_.reset();
  EXPECT_TRUE(keys_down().empty());
  EXPECT_FALSE(pointer_buttons_and_position(&x, &y) & Button1Mask);
}

TEST_F(XvfbInput, KeyWithoutKeycodeBorrowsASpareOneAndGivesItBack) {
  ASSERT_TRUE(keycodes_typing(XK_F13).empty()) << "the default Xvfb keymap has no F13";

  post_key(kKeyF13, true, kEventFlagShift);
  std::vector<KeyCode> lent = keycodes_typing(XK_F13);
  ASSERT_EQ(lent.size(), 1u);
  std::vector<KeyCode> held = {code_of(XK_Shift_L), lent[0]};
  std::sort(held.begin(), held.end());
  EXPECT_EQ(keys_down(), held);

  post_key(kKeyF13, false, kEventFlagShift);
  EXPECT_TRUE(keys_down().empty());
  EXPECT_TRUE(keycodes_typing(XK_F13).empty());
}

TEST_F(XvfbInput, BorrowedKeycodeIsGivenBackWhenTheBackendGoesAwayMidPress) {
  post_key(kKeyF13, true, 0);
  ASSERT_EQ(keycodes_typing(XK_F13).size(), 1u);
  events_.reset();
  EXPECT_TRUE(keys_down().empty());
  EXPECT_TRUE(keycodes_typing(XK_F13).empty());
}

// Typed without its modifier, META+Q would be a bare q: the shortcut fails
// whole and presses nothing.
TEST_F(XvfbInput, ShortcutWhoseModifierTheKeymapLacksFailsAndPressesNothing) {
  for (KeyCode code : keycodes_typing(XK_Super_L)) remap(code, NoSymbol);
  ASSERT_TRUE(keycodes_typing(XK_Super_L).empty());

  EventRef down = events_->create_keyboard_event(kKeyQ, true);
  ASSERT_NE(down, nullptr);
  events_->set_event_flags(down, kEventFlagCommand);
  EXPECT_FALSE(events_->post_event(down));
  events_->release_event(down);
  EXPECT_TRUE(keys_down().empty());
}

// Between creation and posting another client took every free key code, so
// the key that needed one cannot be typed.
TEST_F(XvfbInput, KeyWhoseSpareKeycodeIsGoneFailsAndPressesNothing) {
  EventRef down = events_->create_keyboard_event(kKeyF13, true);
  ASSERT_NE(down, nullptr);
  events_->set_event_flags(down, kEventFlagShift);
  for (KeyCode code : keycodes_typing_nothing()) remap(code, XK_F1);

  EXPECT_FALSE(events_->post_event(down));
  events_->release_event(down);
  EXPECT_TRUE(keys_down().empty());
  EXPECT_TRUE(keycodes_typing(XK_F13).empty());
}

// A run killed with SIGKILL can release nothing; the next one that posts
// events does it, and gives back the key code it left lent. A key code that
// types F13 below a free one is someone's own mapping and stays.
TEST_F(XvfbInput, FirstEventReleasesWhatAKilledRunLeftAndGivesBackItsSpareKeycode) {
  std::vector<KeyCode> free_codes = keycodes_typing_nothing();
  ASSERT_GE(free_codes.size(), 2u);
  const KeyCode left_lent = free_codes.back();
  const KeyCode users_own = free_codes.front();
  remap(left_lent, XK_F15);
  remap(users_own, XK_F14);
  XTestFakeKeyEvent(observer_, code_of(XK_Control_L), True, CurrentTime);
  XTestFakeKeyEvent(observer_, left_lent, True, CurrentTime);
  XTestFakeButtonEvent(observer_, 1, True, CurrentTime);
  int x = 0, y = 0;
  ASSERT_TRUE(pointer_buttons_and_position(&x, &y) & Button1Mask);
  ASSERT_EQ(keys_down().size(), 2u);

  post_mouse(MouseEventType::mouse_moved, 10, 10);
  EXPECT_TRUE(keys_down().empty());
  EXPECT_FALSE(pointer_buttons_and_position(&x, &y) & Button1Mask);
  EXPECT_TRUE(keycodes_typing(XK_F15).empty());
  EXPECT_EQ(keycodes_typing(XK_F14), std::vector<KeyCode>{users_own});
}

// A run killed while it typed a character the keymap lacks left that
// character on the spare key code: the next run gives the code back.
TEST_F(XvfbInput, FirstEventGivesBackTheCodeAKilledRunLentToACharacter) {
  std::vector<KeyCode> free_codes = keycodes_typing_nothing();
  ASSERT_FALSE(free_codes.empty());
  remap(free_codes.back(), 0x1004f60);
  ASSERT_EQ(keycodes_typing(0x1004f60).size(), 1u);
  post_mouse(MouseEventType::mouse_moved, 10, 10);
  EXPECT_TRUE(keycodes_typing(0x1004f60).empty());
  EXPECT_EQ(keycodes_typing_nothing(), free_codes);
}

TEST_F(XvfbInput, KeyCodeOutsideTheTableCannotBeCreated) {
  EXPECT_EQ(events_->create_keyboard_event(0x7F, true), nullptr);
}

TEST_F(XvfbInput, PointerGoesToTheRoundedPointAndFarPointsStopAtTheEdge) {
  struct Case {
    double x, y;
    int expected_x, expected_y;
  };
  const Case cases[] = {
      {123.4, 456.6, 123, 457},
      // Past the 16-bit range a wrapped value would land back on the screen.
      {70000, 100, 1279, 100},
      {-5, 1e9, 0, 1023},
  };
  Screen* screen = DefaultScreenOfDisplay(observer_);
  ASSERT_EQ(WidthOfScreen(screen), 1280);
  ASSERT_EQ(HeightOfScreen(screen), 1024);
  for (const Case& c : cases) {
    post_mouse(MouseEventType::mouse_moved, c.x, c.y);
    int x = -1, y = -1;
    pointer_buttons_and_position(&x, &y);
    EXPECT_EQ(x, c.expected_x) << c.x;
    EXPECT_EQ(y, c.expected_y) << c.y;
  }
}

TEST_F(XvfbInput, ButtonEventsGoToTheirOwnPosition) {
  post_mouse(MouseEventType::mouse_moved, 10, 10);
  post_mouse(MouseEventType::left_mouse_down, 200, 300);
  int x = 0, y = 0;
  EXPECT_TRUE(pointer_buttons_and_position(&x, &y) & Button1Mask);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 300);
  post_mouse(MouseEventType::left_mouse_up, 200, 300);
  EXPECT_FALSE(pointer_buttons_and_position(&x, &y) & Button1Mask);
}

// The wheel clicks arrive on the root window, the only window of an idle
// server, as presses of button 4 (up) or 5 (down).
std::vector<unsigned> wheel_presses_seen(Display* observer) {
  XSync(observer, False);
  std::vector<unsigned> buttons;
  while (XPending(observer) > 0) {
    XEvent event;
    XNextEvent(observer, &event);
    if (event.type == ButtonPress) buttons.push_back(event.xbutton.button);
  }
  return buttons;
}

TEST_F(XvfbInput, ScrollTurnsPixelsIntoWheelClicks) {
  XSelectInput(observer_, DefaultRootWindow(observer_), ButtonPressMask);
  XSync(observer_, False);
  struct Case {
    std::int32_t pixels;
    std::vector<unsigned> buttons;
  };
  const Case cases[] = {
      {125, {4, 4}},
      {-60, {5}},
      {29, {}},
      {-181, {5, 5, 5}},
  };
  for (const Case& c : cases) {
    EventRef event = events_->create_scroll_event(c.pixels);
    ASSERT_NE(event, nullptr);
    events_->post_event(event);
    events_->release_event(event);
    // Closing the connection waits until the server has handled its requests.
    events_ = std::make_unique<DeviceActuatorEvents>(XTestDevice::open);
    EXPECT_EQ(wheel_presses_seen(observer_), c.buttons) << c.pixels;
  }
}

// A window of the observer with the keyboard focus: the keys typed into it
// are read back as an X client reads them, with the keymap it has then.
class XvfbTyping : public XvfbInput {
 protected:
  void SetUp() override {
    XvfbInput::SetUp();
    ASSERT_NE(observer_, nullptr);
    window_ = XCreateSimpleWindow(observer_, DefaultRootWindow(observer_), 0, 0, 200, 100, 0, 0, 0);
    XSelectInput(observer_, window_, KeyPressMask);
    XMapWindow(observer_, window_);
    XSync(observer_, False);
    XSetInputFocus(observer_, window_, RevertToPointerRoot, CurrentTime);
    XSync(observer_, False);
  }

  void type_key(const std::u16string& character, bool down) {
    EventRef event = events_->create_keyboard_event(0, down);
    ASSERT_NE(event, nullptr);
    events_->set_unicode_string(event, character);
    EXPECT_TRUE(events_->post_event(event));
    events_->release_event(event);
  }

  // The keysyms of the key presses (modifiers aside) the window got, each
  // looked up with its modifiers and the keymap of now: read while the key
  // is down, the keymap is the one it went down with.
  std::vector<KeySym> keysyms_typed() {
    XSync(observer_, False);
    std::vector<KeySym> typed;
    while (XPending(observer_) > 0) {
      XEvent event;
      XNextEvent(observer_, &event);
      if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
      if (event.type != KeyPress) continue;
      char text[16];
      KeySym keysym = NoSymbol;
      XLookupString(&event.xkey, text, sizeof text, &keysym, nullptr);
      if (!IsModifierKey(keysym)) typed.push_back(keysym);
    }
    return typed;
  }

  Window window_ = 0;
};

TEST_F(XvfbTyping, ACapitalGoesDownWithShiftAndShiftComesUpWithIt) {
  type_key(u"G", true);
  std::vector<KeyCode> held = {code_of(XK_Shift_L), code_of(XK_g)};
  std::sort(held.begin(), held.end());
  EXPECT_EQ(keys_down(), held);
  type_key(u"G", false);
  EXPECT_TRUE(keys_down().empty());
  type_key(u"g", true);
  type_key(u"g", false);
  EXPECT_EQ(keysyms_typed(), (std::vector<KeySym>{XK_G, XK_g}));
}

// Each character the keymap lacks is typed through the spare key code,
// which types nothing again once its key is up; the rest of the keymap is
// never touched.
TEST_F(XvfbTyping, CharactersTheKeymapLacksBorrowTheSpareCodeOneAtATimeAndGiveItBack) {
  const std::vector<KeyCode> free_before = keycodes_typing_nothing();
  ASSERT_TRUE(keycodes_typing(XK_udiaeresis).empty()) << "the default Xvfb keymap is US";
  const std::vector<std::u16string> text = {u"\u00fc", u"\u00df",     u"\u4f60",
                                            u"\u2014", u"\U0001F600", u"k"};
  EXPECT_EQ(events_->prepare_unicode_strings(text), text.size());
  std::vector<KeySym> typed;
  for (const std::u16string& character : text) {
    type_key(character, true);
    for (KeySym keysym : keysyms_typed()) typed.push_back(keysym);
    if (character == u"\u00fc") {
      const std::vector<KeyCode> lent = keycodes_typing(XK_udiaeresis);
      ASSERT_EQ(lent.size(), 1u);
      EXPECT_EQ(keys_down(), lent);
    }
    type_key(character, false);
  }
  EXPECT_TRUE(keys_down().empty());
  EXPECT_EQ(keycodes_typing_nothing(), free_before) << "every lent code given back";
  EXPECT_EQ(typed, (std::vector<KeySym>{XK_udiaeresis, XK_ssharp, 0x1004f60, 0xaa9 /* emdash */,
                                        0x101f600, XK_k}));
}

TEST_F(XvfbTyping, TheLentCodeIsGivenBackWhenTheBackendGoesAwayWithTheKeyDown) {
  const std::vector<KeyCode> free_before = keycodes_typing_nothing();
  type_key(u"\u4f60", true);
  ASSERT_EQ(keycodes_typing(0x1004f60).size(), 1u);
  events_.reset();
  EXPECT_TRUE(keys_down().empty());
  EXPECT_EQ(keycodes_typing_nothing(), free_before);
}

TEST_F(XvfbInput, TheRightButtonGoesDownAndUpAtItsPosition) {
  post_mouse(MouseEventType::right_mouse_down, 40, 50);
  int x = 0, y = 0;
  const unsigned held = pointer_buttons_and_position(&x, &y);
  EXPECT_TRUE(held & Button3Mask);
  EXPECT_FALSE(held & Button1Mask);
  EXPECT_EQ(x, 40);
  events_.reset();
  EXPECT_FALSE(pointer_buttons_and_position(&x, &y) & Button3Mask) << "released at the end";
}

}  // namespace
}  // namespace tapdeck
