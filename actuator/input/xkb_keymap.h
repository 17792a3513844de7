#pragma once

// An XKB keymap together with the context it was compiled in, released
// once. The backends that look keys up in a compositor's keymap (mutter,
// KWin) compile it from the text the compositor sends its clients.

#include <memory>
#include <string>

struct xkb_context;
struct xkb_keymap;

namespace tapdeck {

class XkbKeymap {
 public:
  // The keymap in XKB's text format; nullptr when it does not compile.
  static std::unique_ptr<XkbKeymap> from_text(const std::string& text);
  // A US layout on an evdev keyboard; nullptr without XKB data.
  static std::unique_ptr<XkbKeymap> us_default();
  ~XkbKeymap();
  XkbKeymap(const XkbKeymap&) = delete;
  XkbKeymap& operator=(const XkbKeymap&) = delete;

  xkb_keymap* get() const { return keymap_; }

 private:
  XkbKeymap(xkb_context* context, xkb_keymap* keymap) : context_(context), keymap_(keymap) {}
  static std::unique_ptr<XkbKeymap> adopt(xkb_context* context, xkb_keymap* keymap);

  xkb_context* context_;
  xkb_keymap* keymap_;
};

}  // namespace tapdeck
