#include "input/key_symbols.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <string>

#include "platform.h"

namespace tapdeck {
namespace {

// The key table as the logic knows it (name, Apple virtual key code), kept
// apart from the backend's table so a wrong code in either shows up.
struct NamedKey {
  const char* name;
  std::uint16_t code;
};

constexpr NamedKey kKeyTable[] = {
    {"A", 0},          {"B", 11},     {"C", 8},      {"D", 2},        {"E", 14},
    {"F", 3},          {"G", 5},      {"H", 4},      {"I", 34},       {"J", 38},
    {"K", 40},         {"L", 37},     {"M", 46},     {"N", 45},       {"O", 31},
    {"P", 35},         {"Q", 12},     {"R", 15},     {"S", 1},        {"T", 17},
    {"U", 32},         {"V", 9},      {"W", 13},     {"X", 7},        {"Y", 16},
    {"Z", 6},          {"0", 29},     {"1", 18},     {"2", 19},       {"3", 20},
    {"4", 21},         {"5", 23},     {"6", 22},     {"7", 26},       {"8", 28},
    {"9", 25},         {"SPACE", 49}, {"ENTER", 36}, {"TAB", 48},     {"ESC", 53},
    {"UP", 126},       {"DOWN", 125}, {"LEFT", 123}, {"RIGHT", 124},  {"DELETE", 117},
    {"BACKSPACE", 51}, {"HOME", 115}, {"END", 119},  {"PAGEUP", 116}, {"PAGEDOWN", 121},
    {"F1", 122},       {"F2", 120},   {"F3", 99},    {"F4", 118},     {"F5", 96},
    {"F6", 97},        {"F7", 98},    {"F8", 100},   {"F9", 101},     {"F10", 109},
    {"F11", 103},      {"F12", 111},  {"F13", 105},  {"F14", 107},    {"F15", 113},
    {"F16", 106},      {"F17", 64},   {"F18", 79},   {"F19", 80},     {"F20", 90},
};

// The keysym name that a key of the table should type.
std::string keysym_name(const std::string& name) {
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
    return std::string(1, name[0] - 'A' + 'a');
  if (name.size() == 1 || name[0] == 'F') return name;  // digits and function keys
  static const std::pair<const char*, const char*> kNamed[] = {
      {"SPACE", "space"},    {"ENTER", "Return"},        {"TAB", "Tab"},   {"ESC", "Escape"},
      {"UP", "Up"},          {"DOWN", "Down"},           {"LEFT", "Left"}, {"RIGHT", "Right"},
      {"DELETE", "Delete"},  {"BACKSPACE", "BackSpace"}, {"HOME", "Home"}, {"END", "End"},
      {"PAGEUP", "Page_Up"}, {"PAGEDOWN", "Page_Down"},
  };
  for (const auto& [ours, x] : kNamed) {
    if (name == ours) return x;
  }
  return "";
}

TEST(KeySymbols, EveryKeyOfTheTableTypesItsNamedKey) {
  for (const NamedKey& key : kKeyTable) {
    const Keysym expected =
        xkb_keysym_from_name(keysym_name(key.name).c_str(), XKB_KEYSYM_NO_FLAGS);
    ASSERT_NE(expected, kNoKeysym) << key.name;
    EXPECT_EQ(keysym_for_key_code(key.code), expected) << key.name;
  }
}

TEST(KeySymbols, CodesOutsideTheTableHaveNoSymbol) {
  // 0x0A is the ISO section key, 0x4C keypad Enter, 0x37 the command key itself.
  for (std::uint16_t code : {0x0A, 0x4C, 0x37, 0x7F, 0xFFFF}) {
    EXPECT_EQ(keysym_for_key_code(code), kNoKeysym) << code;
  }
}

TEST(KeySymbols, ModifierFlagsBecomeModifierKeysInPressOrder) {
  struct Case {
    std::uint64_t flags;
    std::vector<Keysym> keysyms;
  };
  const Case cases[] = {
      {0, {}},
      {kEventFlagCommand, {XKB_KEY_Super_L}},
      {kEventFlagControl, {XKB_KEY_Control_L}},
      {kEventFlagAlternate, {XKB_KEY_Alt_L}},
      {kEventFlagShift, {XKB_KEY_Shift_L}},
      {kEventFlagCommand | kEventFlagShift, {XKB_KEY_Shift_L, XKB_KEY_Super_L}},
      {kEventFlagCommand | kEventFlagControl | kEventFlagAlternate | kEventFlagShift,
       {XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Shift_L, XKB_KEY_Super_L}},
      // Bits that are no modifier of ours (caps lock, numeric pad) press nothing.
      {0x10000 | 0x200000, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(modifier_keysyms(c.flags), c.keysyms) << std::hex << c.flags;
  }
}

TEST(KeysymForCharacterTest, LatinOneAndLegacyKeysymsFirstThenTheUnicodeRange) {
  struct CharacterCase {
    char32_t code_point;
    const char* keysym;  // xkbcommon's name; "NoSymbol" for none
  };
  const CharacterCase cases[] = {
      {U'a', "a"},
      {U'G', "G"},
      {U' ', "space"},
      {U'~', "asciitilde"},
      {U'\u00fc', "udiaeresis"},  // Latin-1
      {U'\u00df', "ssharp"},
      {U'\u00a0', "nobreakspace"},
      {U'\u2014', "emdash"},  // a legacy keysym outside Latin-1
      {U'\u20ac', "EuroSign"},
      {U'\u0416', "Cyrillic_ZHE"},
      {U'\u4f60', "U4F60"},  // no legacy keysym: 0x01000000 + the code point
      {U'\U0001F600', "U0001F600"},
      {U'\u0301', "combining_acute"},  // 0x1000301: typed after its letter
      {U'\n', "Return"},
      {U'\t', "Tab"},
      {U'\r', "NoSymbol"},  // controls type nothing sensible
      {0x00, "NoSymbol"},
      {0x1B, "NoSymbol"},
      {0x7F, "NoSymbol"},
      {0x85, "NoSymbol"},
      {0xD800, "NoSymbol"},
      {0x110000, "NoSymbol"},
  };
  for (const CharacterCase& c : cases) {
    char name[64];
    const Keysym keysym = keysym_for_character(c.code_point);
    if (keysym == kNoKeysym) {
      std::snprintf(name, sizeof name, "NoSymbol");
    } else {
      xkb_keysym_get_name(keysym, name, sizeof name);
    }
    EXPECT_STREQ(name, c.keysym) << std::hex << static_cast<unsigned>(c.code_point);
  }
}

TEST(KeysymForCharacterTest, AUtf16TextMustBeExactlyOneCharacter) {
  EXPECT_EQ(keysym_for_utf16(u"\u00fc"), keysym_for_character(U'\u00fc'));
  EXPECT_EQ(keysym_for_utf16(u"\U0001F600"), 0x0101F600u);
  EXPECT_EQ(keysym_for_utf16(u""), kNoKeysym);
  EXPECT_EQ(keysym_for_utf16(u"ab"), kNoKeysym);
  EXPECT_EQ(keysym_for_utf16(std::u16string(1, char16_t{0xD83D})), kNoKeysym);  // half a pair
  EXPECT_EQ(keysym_for_utf16(std::u16string{char16_t{0xDE00}, char16_t{0xD83D}}), kNoKeysym);
}

}  // namespace
}  // namespace tapdeck
