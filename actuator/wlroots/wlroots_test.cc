#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include "input/key_symbols.h"
#include "platform.h"
#include "wlroots/virtual_devices.h"
#include "wlroots/xkb_us_keymap.h"

namespace tapdeck {
namespace {

TEST(XkbUsKeymap, HasEveryKeyOfTheTableAndTheModifiers) {
  auto keymap = XkbUsKeymap::create();
  ASSERT_NE(keymap, nullptr);
  struct Case {
    std::uint16_t mac_code;
    std::uint32_t evdev;
  } cases[] = {
      {0x00, KEY_A},     {0x24, KEY_ENTER},     {0x30, KEY_TAB},    {0x35, KEY_ESC},
      {0x31, KEY_SPACE}, {0x33, KEY_BACKSPACE}, {0x75, KEY_DELETE}, {0x74, KEY_PAGEUP},
      {0x7E, KEY_UP},    {0x7A, KEY_F1},        {0x69, KEY_F13},    {0x5A, KEY_F20},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keymap->evdev_code_for(keysym_for_key_code(c.mac_code)), c.evdev)
        << "key code " << c.mac_code;
  }
  std::vector<std::uint32_t> modifiers;
  for (Keysym keysym : modifier_keysyms(kEventFlagShift | kEventFlagControl | kEventFlagAlternate |
                                        kEventFlagCommand)) {
    modifiers.push_back(*keymap->evdev_code_for(keysym));
  }
  EXPECT_EQ(modifiers,
            (std::vector<std::uint32_t>{KEY_LEFTCTRL, KEY_LEFTALT, KEY_LEFTSHIFT, KEY_LEFTMETA}));
  EXPECT_FALSE(keymap->evdev_code_for(0x1234567));
}

TEST(LayoutBox, HoldsEveryOutput) {
  EXPECT_EQ(layout_box({}).width, 0);
  LayoutBox one = layout_box({{0, 0, 1280, 1024}});
  EXPECT_EQ((std::vector<int>{one.x, one.y, one.width, one.height}),
            (std::vector<int>{0, 0, 1280, 1024}));
  LayoutBox two = layout_box({{1280, 0, 1920, 1080}, {-100, 200, 1280, 1024}});
  EXPECT_EQ((std::vector<int>{two.x, two.y, two.width, two.height}),
            (std::vector<int>{-100, 0, 3300, 1224}));
}

}  // namespace
}  // namespace tapdeck
