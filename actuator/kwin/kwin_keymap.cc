#include "kwin/kwin_keymap.h"

#include <xkbcommon/xkbcommon.h>

namespace tapdeck {
namespace {

constexpr std::uint32_t kEvdevOffset = 8;

}  // namespace

std::unique_ptr<KwinKeymap> KwinKeymap::from_text(const std::string& text) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  if (context == nullptr) return nullptr;
  xkb_keymap* keymap = xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                  XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) {
    xkb_context_unref(context);
    return nullptr;
  }
  return std::unique_ptr<KwinKeymap>(new KwinKeymap(context, keymap));
}

std::unique_ptr<KwinKeymap> KwinKeymap::us_default() {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  if (context == nullptr) return nullptr;
  const xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) {
    xkb_context_unref(context);
    return nullptr;
  }
  return std::unique_ptr<KwinKeymap>(new KwinKeymap(context, keymap));
}

KwinKeymap::~KwinKeymap() {
  xkb_keymap_unref(keymap_);
  xkb_context_unref(context_);
}

std::optional<std::uint32_t> KwinKeymap::evdev_code_for(std::uint32_t keysym) const {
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

}  // namespace tapdeck
