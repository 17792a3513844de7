#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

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

TEST(XkbUsKeymap, SuperDepressesItsVirtualModifierWithMod4) {
  auto keymap = XkbUsKeymap::create();
  ASSERT_NE(keymap, nullptr);
  // The indices as a client reads them from the keymap the compositor passes on.
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  xkb_keymap* read = xkb_keymap_new_from_string(
      context, keymap->text().c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  ASSERT_NE(read, nullptr);
  auto bit = [read](const char* name) { return 1u << xkb_keymap_mod_get_index(read, name); };
  const std::uint32_t shift = bit(XKB_MOD_NAME_SHIFT), mod4 = bit(XKB_MOD_NAME_LOGO);
  const std::uint32_t super = bit("Super");
  ASSERT_GT(super, 0xFFu);  // a virtual modifier: above the eight real ones
  struct Step {
    std::uint32_t code;
    bool pressed;
    std::uint32_t depressed;
  } steps[] = {
      {KEY_LEFTSHIFT, true, shift},
      {KEY_LEFTMETA, true, shift | mod4 | super},
      {KEY_Z, true, shift | mod4 | super},
      {KEY_Z, false, shift | mod4 | super},
      {KEY_LEFTMETA, false, shift},
      {KEY_LEFTSHIFT, false, 0},
      {KEY_RIGHTMETA, true, mod4 | super},
      {KEY_LEFTMETA, true, mod4 | super},
      {KEY_RIGHTMETA, false, mod4 | super},  // the left one is still down
      {KEY_LEFTMETA, false, 0},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(keymap->update_key(step.code, step.pressed).depressed, step.depressed)
        << "key " << step.code << (step.pressed ? " down" : " up");
  }
  xkb_keymap_unref(read);
  xkb_context_unref(context);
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
