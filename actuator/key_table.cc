/*
 * Maps key names to macOS virtual key codes. The lookup scans a table fixed at compile time,
 * compares whole names with their case, and yields nothing for a name that is not listed. Modifier
 * words such as META are not in the table, so a shortcut parser has to recognise them before it
 * asks here.
 */
#include <array>

#include "keyboard.h"

namespace tapdeck {
namespace {

// The name is a view of a string literal, so entries own no memory and stay valid for the whole
// run.
struct KeyName {
  std::string_view name;
  std::uint16_t code;
};

// macOS virtual key codes of the ANSI layout: they name key positions, which the
// backend translates for its own keyboard.
constexpr std::array<KeyName, 70> keys = {{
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
}};

}  // namespace

// Code 0 is a real key, A, so callers must test the optional itself and not the number in it.
// DELETE gives 117 and BACKSPACE 51, which are different keys.
std::optional<std::uint16_t> shortcut_key_code(std::string_view name) {
  for (const KeyName& key : keys) {
    if (key.name == name) return key.code;
  }
  return std::nullopt;
}

}  // namespace tapdeck
