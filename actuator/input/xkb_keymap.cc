/*
 * Compiles XKB keymaps from text or from rule names and ties each one to its context. Both
 * factories create a context, compile in it and hand the two raw pointers to adopt, which wraps
 * them in one owner or cleans up.
 */
#include "input/xkb_keymap.h"

#include <xkbcommon/xkbcommon.h>

namespace tapdeck {

// Takes over both references. After a failed compile the context is released here, because no
// object exists whose destructor would do it.
std::unique_ptr<XkbKeymap> XkbKeymap::adopt(xkb_context* context, xkb_keymap* keymap) {
  if (keymap == nullptr) {
    xkb_context_unref(context);
    return nullptr;
  }
  return std::unique_ptr<XkbKeymap>(new XkbKeymap(context, keymap));
}

std::unique_ptr<XkbKeymap> XkbKeymap::from_text(const std::string& text) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  if (context == nullptr) return nullptr;
  return adopt(context, xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                   XKB_KEYMAP_COMPILE_NO_FLAGS));
}

std::unique_ptr<XkbKeymap> XkbKeymap::us_default() {
  // With this flag the compile ignores the XKB_DEFAULT_* environment variables, so the user's
  // settings cannot alter the layout named below.
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  if (context == nullptr) return nullptr;
  const xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
  return adopt(context, xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

XkbKeymap::~XkbKeymap() {
  xkb_keymap_unref(keymap_);
  xkb_context_unref(context_);
}

}  // namespace tapdeck
