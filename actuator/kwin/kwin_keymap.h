#pragma once

// The keymap that KWin applies to the keys of fake input: KWin takes evdev
// key codes and types with the session's own layout, so tapdeck looks keys
// up in that layout (as it does in the X server's keymap on X11) rather than
// in one of its own. Keys the layout lacks (F13 to F24 on a usual PC layout,
// which gives those codes to media functions) are not found.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct xkb_context;
struct xkb_keymap;

namespace tapdeck {

class KwinKeymap {
 public:
  // The keymap in XKB's text format, as the compositor sends it to clients;
  // nullptr when it does not compile.
  static std::unique_ptr<KwinKeymap> from_text(const std::string& text);
  // A US layout on an evdev keyboard (KWin's default), for a compositor that
  // sent no keymap; nullptr without XKB data.
  static std::unique_ptr<KwinKeymap> us_default();
  ~KwinKeymap();
  KwinKeymap(const KwinKeymap&) = delete;
  KwinKeymap& operator=(const KwinKeymap&) = delete;

  // The evdev key code (XKB's less 8) of the first key that types `keysym`
  // on its first level in the first layout.
  std::optional<std::uint32_t> evdev_code_for(std::uint32_t keysym) const;

 private:
  KwinKeymap(xkb_context* context, xkb_keymap* keymap) : context_(context), keymap_(keymap) {}

  xkb_context* context_;
  xkb_keymap* keymap_;
};

}  // namespace tapdeck
