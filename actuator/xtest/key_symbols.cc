/*
 * Translates the key codes and modifier flag bits of keyboard events into X keysyms by scanning
 * two constant tables. XTestActuatorEvents looks up the key when it creates an event, but the
 * modifiers only when it posts a key press, so flags set in between still count. No state is kept
 * and the X server is not asked.
 */
#include "xtest/key_symbols.h"

#include <X11/keysym.h>

#include "platform.h"

namespace tapdeck {
namespace {

struct KeyPosition {
  std::uint16_t key_code;
  KeySym keysym;
};

// Letters stand as their unshifted keysyms, so a capital needs the Shift flag as well. Code 0x00
// is a real key (a): zero cannot mean "no key".
constexpr KeyPosition kPositions[] = {
    {0x00, XK_a},         {0x0B, XK_b},     {0x08, XK_c},      {0x02, XK_d},     {0x0E, XK_e},
    {0x03, XK_f},         {0x05, XK_g},     {0x04, XK_h},      {0x22, XK_i},     {0x26, XK_j},
    {0x28, XK_k},         {0x25, XK_l},     {0x2E, XK_m},      {0x2D, XK_n},     {0x1F, XK_o},
    {0x23, XK_p},         {0x0C, XK_q},     {0x0F, XK_r},      {0x01, XK_s},     {0x11, XK_t},
    {0x20, XK_u},         {0x09, XK_v},     {0x0D, XK_w},      {0x07, XK_x},     {0x10, XK_y},
    {0x06, XK_z},         {0x1D, XK_0},     {0x12, XK_1},      {0x13, XK_2},     {0x14, XK_3},
    {0x15, XK_4},         {0x17, XK_5},     {0x16, XK_6},      {0x1A, XK_7},     {0x1C, XK_8},
    {0x19, XK_9},         {0x31, XK_space}, {0x24, XK_Return}, {0x30, XK_Tab},   {0x35, XK_Escape},
    {0x7E, XK_Up},        {0x7D, XK_Down},  {0x7B, XK_Left},   {0x7C, XK_Right}, {0x75, XK_Delete},
    {0x33, XK_BackSpace}, {0x73, XK_Home},  {0x77, XK_End},    {0x74, XK_Prior}, {0x79, XK_Next},
    {0x7A, XK_F1},        {0x78, XK_F2},    {0x63, XK_F3},     {0x76, XK_F4},    {0x60, XK_F5},
    {0x61, XK_F6},        {0x62, XK_F7},    {0x64, XK_F8},     {0x65, XK_F9},    {0x6D, XK_F10},
    {0x67, XK_F11},       {0x6F, XK_F12},   {0x69, XK_F13},    {0x6B, XK_F14},   {0x71, XK_F15},
    {0x6A, XK_F16},       {0x40, XK_F17},   {0x4F, XK_F18},    {0x50, XK_F19},   {0x5A, XK_F20},
};

struct ModifierKey {
  std::uint64_t mask;
  KeySym keysym;
};

// Row order fixes the order of the result: Shift and Control together give XK_Control_L, then
// XK_Shift_L.
constexpr ModifierKey kModifierKeys[] = {
    {kEventFlagControl, XK_Control_L},
    {kEventFlagAlternate, XK_Alt_L},
    {kEventFlagShift, XK_Shift_L},
    {kEventFlagCommand, XK_Super_L},
};

}  // namespace

KeySym keysym_for_key_code(std::uint16_t key_code) {
  for (const KeyPosition& position : kPositions) {
    if (position.key_code == key_code) return position.keysym;
  }
  // An unlisted code ends here; XTestDevice::can_type refuses NoSymbol.
  return NoSymbol;
}

std::vector<KeySym> modifier_keysyms(std::uint64_t flags) {
  std::vector<KeySym> keysyms;
  for (const ModifierKey& modifier : kModifierKeys) {
    // Bits without a row are skipped silently, and flags of 0 give an empty list.
    if (flags & modifier.mask) keysyms.push_back(modifier.keysym);
  }
  return keysyms;
}

}  // namespace tapdeck
