#include "wlroots/xkb_us_keymap.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

namespace tapdeck {
namespace {

// XKB key codes are evdev codes shifted by 8.
constexpr std::uint32_t kEvdevOffset = 8;

// A US keyboard as XKB's evdev rules build it, except that the keys F13 to
// F20 type F13 to F20: the usual evdev symbols give them to media functions.
constexpr char kKeymapSource[] = R"xkb(xkb_keymap {
  xkb_keycodes { include "evdev+aliases(qwerty)" };
  xkb_types { include "complete" };
  xkb_compat { include "complete" };
  xkb_symbols {
    include "pc+us+inet(evdev)"
    key <FK13> { [ F13 ] };
    key <FK14> { [ F14 ] };
    key <FK15> { [ F15 ] };
    key <FK16> { [ F16 ] };
    key <FK17> { [ F17 ] };
    key <FK18> { [ F18 ] };
    key <FK19> { [ F19 ] };
    key <FK20> { [ F20 ] };
  };
};
)xkb";

bool is_super_key(xkb_keymap* keymap, xkb_keycode_t code) {
  const xkb_keysym_t* syms = nullptr;
  const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
  return count == 1 && (syms[0] == XKB_KEY_Super_L || syms[0] == XKB_KEY_Super_R);
}

}  // namespace

std::unique_ptr<XkbUsKeymap> XkbUsKeymap::create() {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  if (context == nullptr) return nullptr;
  xkb_keymap* keymap = xkb_keymap_new_from_string(context, kKeymapSource, XKB_KEYMAP_FORMAT_TEXT_V1,
                                                  XKB_KEYMAP_COMPILE_NO_FLAGS);
  char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
  xkb_state* state = keymap ? xkb_state_new(keymap) : nullptr;
  if (text == nullptr || state == nullptr) {
    std::free(text);
    xkb_state_unref(state);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return nullptr;
  }
  std::string owned(text);
  std::free(text);
  return std::unique_ptr<XkbUsKeymap>(new XkbUsKeymap(context, keymap, state, std::move(owned)));
}

XkbUsKeymap::XkbUsKeymap(xkb_context* context, xkb_keymap* keymap, xkb_state* state,
                         std::string text)
    : context_(context), keymap_(keymap), state_(state), text_(std::move(text)) {
  const xkb_mod_index_t super = xkb_keymap_mod_get_index(keymap_, "Super");
  if (super < 32) super_mask_ = 1u << super;
}

XkbUsKeymap::~XkbUsKeymap() {
  xkb_state_unref(state_);
  xkb_keymap_unref(keymap_);
  xkb_context_unref(context_);
}

std::optional<std::uint32_t> XkbUsKeymap::evdev_code_for(std::uint32_t keysym) const {
  const xkb_keycode_t last = xkb_keymap_max_keycode(keymap_);
  for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap_); code <= last; ++code) {
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap_, code, 0, 0, &syms);
    for (int i = 0; i < count; ++i) {
      if (syms[i] == keysym && code >= kEvdevOffset) return code - kEvdevOffset;
    }
  }
  return std::nullopt;
}

XkbUsKeymap::Modifiers XkbUsKeymap::update_key(std::uint32_t evdev_code, bool pressed) {
  const xkb_keycode_t code = evdev_code + kEvdevOffset;
  xkb_state_update_key(state_, code, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
  if (is_super_key(keymap_, code)) {
    if (pressed) {
      super_keys_down_.insert(code);
    } else {
      super_keys_down_.erase(code);
    }
  }
  const std::uint32_t super = super_keys_down_.empty() ? 0 : super_mask_;
  return Modifiers{xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED) | super,
                   xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                   xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
                   xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE)};
}

}  // namespace tapdeck
