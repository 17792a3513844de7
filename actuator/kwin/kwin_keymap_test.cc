#include "kwin/kwin_keymap.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <ostream>

#include "input/key_symbols.h"
#include "platform.h"

namespace tapdeck {

void PrintTo(const KeyStroke& stroke, std::ostream* out) {
  *out << "{";
  for (std::uint32_t modifier : stroke.modifiers) *out << modifier << "+";
  *out << stroke.code << "}";
}

namespace {

// A keymap as KWin would send it for the named layout.
std::unique_ptr<KwinKeymap> keymap_of_layout(const char* layout) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  const xkb_rule_names names = {"evdev", "pc105", layout, "", ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  auto result = KwinKeymap::from_text(text);
  std::free(text);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return result;
}

std::optional<std::uint32_t> code_for_key(const KwinKeymap& keymap, std::uint16_t mac_code) {
  return keymap.evdev_code_for(keysym_for_key_code(mac_code));
}

TEST(KwinKeymap, UsDefaultHasTheKeysOfTheTableAndTheModifiers) {
  auto keymap = KwinKeymap::us_default();
  ASSERT_NE(keymap, nullptr);
  struct Case {
    std::uint16_t mac_code;
    std::uint32_t evdev;
  } cases[] = {
      {0x00, KEY_A},        {0x24, KEY_ENTER},     {0x30, KEY_TAB},    {0x35, KEY_ESC},
      {0x31, KEY_SPACE},    {0x33, KEY_BACKSPACE}, {0x75, KEY_DELETE}, {0x74, KEY_PAGEUP},
      {0x79, KEY_PAGEDOWN}, {0x7E, KEY_UP},        {0x7A, KEY_F1},     {0x6F, KEY_F12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(code_for_key(*keymap, c.mac_code), c.evdev) << "key code " << c.mac_code;
  }
  std::vector<std::uint32_t> modifiers;
  for (Keysym keysym : modifier_keysyms(kEventFlagShift | kEventFlagControl | kEventFlagAlternate |
                                        kEventFlagCommand)) {
    modifiers.push_back(*keymap->evdev_code_for(keysym));
  }
  EXPECT_EQ(modifiers,
            (std::vector<std::uint32_t>{KEY_LEFTCTRL, KEY_LEFTALT, KEY_LEFTSHIFT, KEY_LEFTMETA}));
}

// The usual PC layouts give the codes of F13 and up to media functions: such
// a key must fail rather than send a media key.
TEST(KwinKeymap, KeysTheLayoutLacksAreNotFound) {
  auto keymap = KwinKeymap::us_default();
  ASSERT_NE(keymap, nullptr);
  EXPECT_FALSE(code_for_key(*keymap, 0x69));  // F13
  EXPECT_FALSE(code_for_key(*keymap, 0x5A));  // F20
  EXPECT_FALSE(keymap->evdev_code_for(0x1234567));
}

// The keys are those of the session's layout, as KWin types with it.
TEST(KwinKeymap, FollowsTheSessionLayout) {
  auto german = keymap_of_layout("de");
  ASSERT_NE(german, nullptr);
  EXPECT_EQ(code_for_key(*german, 0x10), KEY_Z);  // "y" sits where US has Z
  EXPECT_EQ(code_for_key(*german, 0x06), KEY_Y);  // "z"
  EXPECT_EQ(code_for_key(*german, 0x00), KEY_A);
}

// A character on a level of its own gets the keys of that level; one the
// layout lacks has no stroke (KWin types nothing else).
TEST(KwinKeymap, StrokesReachEveryLevelOfTheLayout) {
  auto us = KwinKeymap::us_default();
  auto german = keymap_of_layout("de");
  ASSERT_NE(us, nullptr);
  ASSERT_NE(german, nullptr);
  // The keymap's first key with ISO_Level3_Shift: XKB's <LVL3>, before the right Alt.
  constexpr std::uint32_t kLevel3 = 84;
  struct Case {
    const KwinKeymap* keymap;
    std::uint32_t keysym;
    std::optional<KeyStroke> stroke;
  } cases[] = {
      {us.get(), 0x61, KeyStroke{{}, KEY_A}},
      {us.get(), 0x51, KeyStroke{{KEY_LEFTSHIFT}, KEY_Q}},  // Q
      {us.get(), 0x40, KeyStroke{{KEY_LEFTSHIFT}, KEY_2}},  // @
      {us.get(), 0x20, KeyStroke{{}, KEY_SPACE}},
      {us.get(), 0xff0d, KeyStroke{{}, KEY_ENTER}},
      {us.get(), 0xfc, std::nullopt},       // ü
      {us.get(), 0x1004f60, std::nullopt},  // 你
      {us.get(), 0xaa9, std::nullopt},      // —
      {german.get(), 0xfc, KeyStroke{{}, KEY_LEFTBRACE}},
      {german.get(), 0xdc, KeyStroke{{KEY_LEFTSHIFT}, KEY_LEFTBRACE}},        // Ü
      {german.get(), 0xdf, KeyStroke{{}, KEY_MINUS}},                         // ß
      {german.get(), 0x40, KeyStroke{{kLevel3}, KEY_Q}},                      // @ on AltGr
      {german.get(), 0xaa9, KeyStroke{{KEY_LEFTSHIFT, kLevel3}, KEY_SLASH}},  // —
      {german.get(), 0x1004f60, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.keymap->stroke_for(c.keysym), c.stroke) << std::hex << c.keysym;
  }
}

// KWin types with the layout it reports current; an index the keymap does
// not have falls back to the first.
TEST(KwinKeymap, TypesWithTheCurrentLayout) {
  auto keymap = keymap_of_layout("us,de");
  ASSERT_NE(keymap, nullptr);
  EXPECT_EQ(keymap->stroke_for(0xfc), std::nullopt);
  EXPECT_EQ(keymap->evdev_code_for(0x79), KEY_Y);
  keymap->set_layout(1);
  EXPECT_EQ(keymap->stroke_for(0xfc), (KeyStroke{{}, KEY_LEFTBRACE}));
  EXPECT_EQ(keymap->evdev_code_for(0x79), KEY_Z);
  EXPECT_EQ(keymap->stroke_for(0x40), (KeyStroke{{84}, KEY_Q}));  // @ on AltGr
  keymap->set_layout(2);
  EXPECT_EQ(keymap->stroke_for(0xfc), std::nullopt);
}

TEST(KwinKeymap, RejectsTextThatIsNoKeymap) {
  EXPECT_EQ(KwinKeymap::from_text("not a keymap"), nullptr);
}

}  // namespace
}  // namespace tapdeck
