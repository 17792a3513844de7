/*
 * Checks XkbUsKeymap and layout_box without a compositor. The keymaps are compiled by xkbcommon
 * from the installed XKB data, queried by keysym, fed key events, and partly compiled again from
 * their own text to see what a client would see. Each keymap test builds its own keymap, so no key
 * state passes from one test to the next.
 */
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <set>
#include <string>
#include <vector>

#include "input/key_symbols.h"
#include "platform.h"
#include "wlroots/virtual_devices.h"
#include "wlroots/xkb_us_keymap.h"

namespace tapdeck {
namespace {

// Goes from a key code through keysym_for_key_code to an evdev code, so the key table and the
// keymap are tested as a pair: 0x24 must come out as KEY_ENTER.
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
  // The order is that of modifier_keysyms, not the order in which the flags are combined above:
  // Shift is named first there but comes third here.
  EXPECT_EQ(modifiers,
            (std::vector<std::uint32_t>{KEY_LEFTCTRL, KEY_LEFTALT, KEY_LEFTSHIFT, KEY_LEFTMETA}));
  // A keysym that no key types gives an empty optional, not a code of 0.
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
  // Turns a modifier's index into its mask bit: index 0 gives 1, index 8 gives 0x100, the first
  // value above the 0xFF checked below.
  auto bit = [read](const char* name) { return 1u << xkb_keymap_mod_get_index(read, name); };
  const std::uint32_t shift = bit(XKB_MOD_NAME_SHIFT), mod4 = bit(XKB_MOD_NAME_LOGO);
  const std::uint32_t super = bit("Super");
  ASSERT_GT(super, 0xFFu);  // a virtual modifier: above the eight real ones
  // The steps share one keymap, so each expected mask builds on the keys still held from the steps
  // before. The first six nest Super inside Shift and show that an ordinary key changes nothing;
  // the last four overlap the two Super keys.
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

// G is on no key's first level, so it is found on the second level of KEY_G and reported as
// shifted, while the comma needs no Shift. The last two keysyms are on neither level of any key.
TEST(XkbUsKeymap, TheShiftLevelIsTypedWithShiftAndOtherCharactersAreMissing) {
  auto keymap = XkbUsKeymap::create();
  ASSERT_NE(keymap, nullptr);
  struct Case {
    Keysym keysym;
    std::uint32_t evdev;
    bool shifted;
  } cases[] = {
      {XKB_KEY_a, KEY_A, false},          {XKB_KEY_G, KEY_G, true},
      {XKB_KEY_exclam, KEY_1, true},      {XKB_KEY_comma, KEY_COMMA, false},
      {XKB_KEY_Return, KEY_ENTER, false}, {XKB_KEY_question, KEY_SLASH, true},
  };
  for (const Case& c : cases) {
    const auto place = keymap->place_of(c.keysym);
    ASSERT_TRUE(place) << c.keysym;
    EXPECT_EQ(place->evdev_code, c.evdev) << c.keysym;
    EXPECT_EQ(place->shifted, c.shifted) << c.keysym;
  }
  EXPECT_FALSE(keymap->place_of(XKB_KEY_udiaeresis));
  EXPECT_FALSE(keymap->place_of(0x1004f60));
}

// What a client compiles from the keymap text the compositor passes on.
Keysym keysym_on_first_level(const std::string& text, std::uint32_t evdev) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  xkb_keymap* read = xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                XKB_KEYMAP_COMPILE_NO_FLAGS);
  const xkb_keysym_t* syms = nullptr;
  // Adding 8 turns the evdev code into an XKB key code; the two zeros are the first layout and the
  // first level. Text that does not compile gives a count of 0, hence keysym 0, which matches none
  // of the expected characters.
  const int count = read ? xkb_keymap_key_get_syms_by_level(read, evdev + 8, 0, 0, &syms) : 0;
  // Copied before the keymap is released, because syms points into memory the keymap owns.
  const Keysym keysym = count == 1 ? syms[0] : 0;
  xkb_keymap_unref(read);
  xkb_context_unref(context);
  return keysym;
}

TEST(XkbUsKeymap, ATextsMissingCharactersGetAKeyEachBelowTheXLimit) {
  // Six keysyms but only four keys to add: G is already on the US layout and udiaeresis appears
  // twice.
  const std::vector<Keysym> text = {XKB_KEY_G,          XKB_KEY_udiaeresis, 0x1004f60,
                                    XKB_KEY_udiaeresis, XKB_KEY_emdash,     0x101f600};
  auto keymap = XkbUsKeymap::create_with(text);
  ASSERT_NE(keymap, nullptr);
  std::set<std::uint32_t> codes;
  for (Keysym keysym :
       {Keysym{XKB_KEY_udiaeresis}, Keysym{0x1004f60}, Keysym{XKB_KEY_emdash}, Keysym{0x101f600}}) {
    const auto place = keymap->place_of(keysym);
    ASSERT_TRUE(place) << keysym;
    EXPECT_FALSE(place->shifted);
    // The highest evdev code that passes is 247, which is X key code 255.
    EXPECT_LE(place->evdev_code + 8, 255u) << "Xwayland keeps only X key codes";
    // Reads the character back from the text, which shows that the added key survives being
    // written out and compiled again.
    EXPECT_EQ(keysym_on_first_level(keymap->text(), place->evdev_code), keysym);
    codes.insert(place->evdev_code);
  }
  // The set drops repeats, so a size of 4 means that no two characters share a key.
  EXPECT_EQ(codes.size(), 4u);
  EXPECT_EQ(keymap->place_of(XKB_KEY_G)->evdev_code, KEY_G) << "the US keys stay";
  EXPECT_EQ(keymap->evdev_code_for(XKB_KEY_F13), KEY_F13);
  EXPECT_EQ(keymap->evdev_code_for(XKB_KEY_Shift_L), KEY_LEFTSHIFT);
}

TEST(XkbUsKeymap, CharactersPastTheLastFreeKeyAreLeftOut) {
  std::vector<Keysym> text;
  // 200 consecutive Unicode keysyms, more than there are free keys.
  for (Keysym keysym = 0x1004e00; keysym != 0x1004e00 + 200; ++keysym) text.push_back(keysym);
  auto keymap = XkbUsKeymap::create_with(text);
  ASSERT_NE(keymap, nullptr);
  std::size_t placed = 0;
  while (placed != text.size() && keymap->place_of(text[placed])) ++placed;
  // Keys are handed out in text order, so the placed characters form one unbroken run at the
  // start. The loop below makes sure that nothing after that run got a key.
  EXPECT_EQ(placed, 121u);
  for (std::size_t i = placed; i != text.size(); ++i) EXPECT_FALSE(keymap->place_of(text[i]));
}

TEST(LayoutBox, HoldsEveryOutput) {
  EXPECT_EQ(layout_box({}).width, 0);
  LayoutBox one = layout_box({{0, 0, 1280, 1024}});
  EXPECT_EQ((std::vector<int>{one.x, one.y, one.width, one.height}),
            (std::vector<int>{0, 0, 1280, 1024}));
  // The second output reaches left of the origin. The box runs from x = -100 to 1280 + 1920 =
  // 3200, a width of 3300, and from y = 0 to 200 + 1024 = 1224.
  LayoutBox two = layout_box({{1280, 0, 1920, 1080}, {-100, 200, 1280, 1024}});
  EXPECT_EQ((std::vector<int>{two.x, two.y, two.width, two.height}),
            (std::vector<int>{-100, 0, 3300, 1224}));
}

}  // namespace
}  // namespace tapdeck
