/*
 * Translates key codes, characters and modifier flags into the keysyms that a device presses. Key
 * codes and flags go through two constant tables, while characters are filtered and then handed to
 * xkbcommon. UTF-16 text is first reduced to a single code point, so both ways of giving a
 * character obey the same filter. What cannot be translated comes back as kNoKeysym, which callers
 * must check before pressing.
 */
#include "input/key_symbols.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include "platform.h"

namespace tapdeck {
namespace {

struct KeyPosition {
  std::uint16_t key_code;
  Keysym keysym;
};

// The codes follow no alphabetical or numeric order (5 is 0x17, 6 is 0x16), so they have to be
// looked up, not computed. Each code appears once, so the order of the rows does not matter.
constexpr KeyPosition kPositions[] = {
    {0x00, XKB_KEY_a},      {0x0B, XKB_KEY_b},         {0x08, XKB_KEY_c},    {0x02, XKB_KEY_d},
    {0x0E, XKB_KEY_e},      {0x03, XKB_KEY_f},         {0x05, XKB_KEY_g},    {0x04, XKB_KEY_h},
    {0x22, XKB_KEY_i},      {0x26, XKB_KEY_j},         {0x28, XKB_KEY_k},    {0x25, XKB_KEY_l},
    {0x2E, XKB_KEY_m},      {0x2D, XKB_KEY_n},         {0x1F, XKB_KEY_o},    {0x23, XKB_KEY_p},
    {0x0C, XKB_KEY_q},      {0x0F, XKB_KEY_r},         {0x01, XKB_KEY_s},    {0x11, XKB_KEY_t},
    {0x20, XKB_KEY_u},      {0x09, XKB_KEY_v},         {0x0D, XKB_KEY_w},    {0x07, XKB_KEY_x},
    {0x10, XKB_KEY_y},      {0x06, XKB_KEY_z},         {0x1D, XKB_KEY_0},    {0x12, XKB_KEY_1},
    {0x13, XKB_KEY_2},      {0x14, XKB_KEY_3},         {0x15, XKB_KEY_4},    {0x17, XKB_KEY_5},
    {0x16, XKB_KEY_6},      {0x1A, XKB_KEY_7},         {0x1C, XKB_KEY_8},    {0x19, XKB_KEY_9},
    {0x31, XKB_KEY_space},  {0x24, XKB_KEY_Return},    {0x30, XKB_KEY_Tab},  {0x35, XKB_KEY_Escape},
    {0x7E, XKB_KEY_Up},     {0x7D, XKB_KEY_Down},      {0x7B, XKB_KEY_Left}, {0x7C, XKB_KEY_Right},
    {0x75, XKB_KEY_Delete}, {0x33, XKB_KEY_BackSpace}, {0x73, XKB_KEY_Home}, {0x77, XKB_KEY_End},
    {0x74, XKB_KEY_Prior},  {0x79, XKB_KEY_Next},      {0x7A, XKB_KEY_F1},   {0x78, XKB_KEY_F2},
    {0x63, XKB_KEY_F3},     {0x76, XKB_KEY_F4},        {0x60, XKB_KEY_F5},   {0x61, XKB_KEY_F6},
    {0x62, XKB_KEY_F7},     {0x64, XKB_KEY_F8},        {0x65, XKB_KEY_F9},   {0x6D, XKB_KEY_F10},
    {0x67, XKB_KEY_F11},    {0x6F, XKB_KEY_F12},       {0x69, XKB_KEY_F13},  {0x6B, XKB_KEY_F14},
    {0x71, XKB_KEY_F15},    {0x6A, XKB_KEY_F16},       {0x40, XKB_KEY_F17},  {0x4F, XKB_KEY_F18},
    {0x50, XKB_KEY_F19},    {0x5A, XKB_KEY_F20},
};

struct ModifierKey {
  std::uint64_t mask;
  Keysym keysym;
};

// The row order is the press order: flags for Command and Shift give Shift_L, then Super_L.
constexpr ModifierKey kModifierKeys[] = {
    {kEventFlagControl, XKB_KEY_Control_L},
    {kEventFlagAlternate, XKB_KEY_Alt_L},
    {kEventFlagShift, XKB_KEY_Shift_L},
    {kEventFlagCommand, XKB_KEY_Super_L},
};

}  // namespace

Keysym keysym_for_key_code(std::uint16_t key_code) {
  for (const KeyPosition& position : kPositions) {
    if (position.key_code == key_code) return position.keysym;
  }
  return kNoKeysym;
}

Keysym keysym_for_character(char32_t code_point) {
  if (code_point == U'\n') return XKB_KEY_Return;
  if (code_point == U'\t') return XKB_KEY_Tab;
  // Newline and tab also lie below 0x20, so they must be handled before this test.
  const bool control = code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
  const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
  if (control || surrogate || code_point > 0x10FFFF) return kNoKeysym;
  return xkb_utf32_to_keysym(code_point);
}

Keysym keysym_for_utf16(std::u16string_view text) {
  const auto is_high = [](char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
  const auto is_low = [](char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
  // Half a surrogate pair also arrives here as one unit; keysym_for_character turns it away.
  if (text.size() == 1) return keysym_for_character(text[0]);
  if (text.size() != 2 || !is_high(text[0]) || !is_low(text[1])) return kNoKeysym;
  // Each half carries ten bits. For D83D DE00, 0x3D shifted left by ten is 0xF400, and 0x10000 +
  // 0xF400 + 0x200 gives U+1F600.
  return keysym_for_character(0x10000 + ((static_cast<char32_t>(text[0]) - 0xD800) << 10) +
                              (static_cast<char32_t>(text[1]) - 0xDC00));
}

std::vector<Keysym> modifier_keysyms(std::uint64_t flags) {
  std::vector<Keysym> keysyms;
  for (const ModifierKey& modifier : kModifierKeys) {
    if (flags & modifier.mask) keysyms.push_back(modifier.keysym);
  }
  return keysyms;
}

}  // namespace tapdeck
