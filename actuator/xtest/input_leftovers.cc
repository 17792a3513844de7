#include "xtest/input_leftovers.h"

#include <X11/extensions/XInput.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace tapdeck {
namespace {

bool types_nothing(const KeySym* row, int count) {
  return std::all_of(row, row + count, [](KeySym s) { return s == NoSymbol; });
}

// The keysyms tapdeck lends a key code to: F13-F20, and the characters of a
// typed text (the character keysyms below the function keys' range, and the
// Unicode range).
bool is_lendable(KeySym keysym) {
  const bool function_key = keysym >= XK_F13 && keysym <= XK_F20;
  const bool character = keysym >= 0x20 && keysym < 0x2100;
  const bool unicode = keysym >= 0x01000100 && keysym <= 0x0110FFFF;
  return function_key || character || unicode;
}

// The keysym a row types alone, or NoSymbol.
KeySym only_keysym(const KeySym* row, int count) {
  std::set<KeySym> typed(row, row + count);
  typed.erase(NoSymbol);
  return typed.size() == 1 ? *typed.begin() : NoSymbol;
}

// True when row `index` types one lendable keysym and nothing else, and no
// other key types it: a key code is lent only to what the keymap lacks.
bool types_one_lendable_key(const KeyboardMapping& mapping, int index) {
  const KeySym keysym = only_keysym(mapping.row(index), mapping.per_keycode);
  if (keysym == NoSymbol || !is_lendable(keysym)) return false;
  for (int other = 0; other < mapping.keycode_count(); ++other) {
    const KeySym* row = mapping.row(other);
    if (other != index &&
        std::find(row, row + mapping.per_keycode, keysym) != row + mapping.per_keycode) {
      return false;
    }
  }
  return true;
}

bool bit_set(const char* bits, int index) {
  return (static_cast<unsigned char>(bits[index / 8]) >> (index % 8)) & 1;
}

void release_keys_in(Display* display, const XKeyState& keys) {
  for (int code = 8; code < 256 && code / 8 < 32; ++code) {
    if (bit_set(keys.keys, code)) XTestFakeKeyEvent(display, code, False, CurrentTime);
  }
}

void release_buttons_in(Display* display, const XButtonState& buttons) {
  for (int button = 1; button < 256 && button < buttons.num_buttons + 1; ++button) {
    if (bit_set(buttons.buttons, button)) {
      XTestFakeButtonEvent(display, button, False, CurrentTime);
    }
  }
}

void release_held_by(X11Display& x11, XID device_id) {
  Display* display = x11.get();
  XDevice* device = XOpenDevice(display, device_id);
  if (device == nullptr) return;
  XDeviceState* state = x11.broken() ? nullptr : XQueryDeviceState(display, device);
  if (state != nullptr) {
    const char* cursor = reinterpret_cast<const char*>(state->data);
    for (int i = 0; i < state->num_classes; ++i) {
      const auto* input_class = reinterpret_cast<const XInputClass*>(cursor);
      if (x11.broken()) break;
      if (input_class->c_class == KeyClass) {
        release_keys_in(display, *reinterpret_cast<const XKeyState*>(input_class));
      } else if (input_class->c_class == ButtonClass) {
        release_buttons_in(display, *reinterpret_cast<const XButtonState*>(input_class));
      }
      cursor += input_class->length;
    }
    XFreeDeviceState(state);
  }
  // Closing sends a request, which a broken connection no longer takes; the
  // device record is one block.
  if (x11.broken()) {
    XFree(device);
  } else {
    XCloseDevice(display, device);
  }
}

}  // namespace

KeyboardMapping read_keyboard_mapping(Display* display) {
  KeyboardMapping mapping;
  int max_keycode = 0;
  XDisplayKeycodes(display, &mapping.min_keycode, &max_keycode);
  const int count = max_keycode - mapping.min_keycode + 1;
  KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(mapping.min_keycode), count,
                                    &mapping.per_keycode);
  if (map == nullptr) return KeyboardMapping();
  mapping.keysyms.assign(map, map + static_cast<long>(count) * mapping.per_keycode);
  XFree(map);
  return mapping;
}

std::optional<KeyCode> find_spare_keycode(const KeyboardMapping& mapping) {
  for (int index = mapping.keycode_count() - 1; index >= 0; --index) {
    if (types_nothing(mapping.row(index), mapping.per_keycode)) {
      return static_cast<KeyCode>(mapping.min_keycode + index);
    }
  }
  return std::nullopt;
}

std::optional<KeyCode> find_stale_spare_keycode(const KeyboardMapping& mapping) {
  for (int index = mapping.keycode_count() - 1; index >= 0; --index) {
    const KeySym* row = mapping.row(index);
    if (types_nothing(row, mapping.per_keycode)) return std::nullopt;
    if (types_one_lendable_key(mapping, index)) {
      return static_cast<KeyCode>(mapping.min_keycode + index);
    }
  }
  return std::nullopt;
}

// The core devices' XTest slaves carry what XTestFake* posts; they are
// found by the names the X server gives them.
void release_xtest_leftovers(X11Display& x11) {
  Display* display = x11.get();
  int count = 0;
  XDeviceInfo* devices = XListInputDevices(display, &count);
  if (devices == nullptr) return;
  for (int i = 0; i < count && !x11.broken(); ++i) {
    const char* name = devices[i].name != nullptr ? devices[i].name : "";
    if (std::strcmp(name, "Virtual core XTEST keyboard") == 0 ||
        std::strcmp(name, "Virtual core XTEST pointer") == 0) {
      release_held_by(x11, devices[i].id);
    }
  }
  XFreeDeviceList(devices);
}

}  // namespace tapdeck
