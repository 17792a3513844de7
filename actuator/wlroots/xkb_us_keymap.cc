/*
 * Writes a US keymap as XKB source, has xkbcommon compile it, and answers which key types a keysym
 * and which modifiers hold after a key event. create() compiles the plain layout; create_with()
 * uses that to find the characters it lacks and compiles another keymap with those on free keys.
 * Both end in adopt(), so an object exists only with its context, keymap, state and text complete.
 * Lookups leave the state alone, but update_key() advances it and must see the presses and
 * releases in the order they happen.
 */
#include "wlroots/xkb_us_keymap.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace tapdeck {
namespace {

// XKB key codes are evdev codes shifted by 8.
constexpr std::uint32_t kEvdevOffset = 8;

// A US keyboard as XKB's evdev rules build it, except that the keys F13 to
// F20 type F13 to F20: the usual evdev symbols give them to media functions.
// The symbols are completed by keymap_source.
constexpr char kKeymapHead[] = R"xkb(xkb_keymap {
  xkb_keycodes { include "evdev+aliases(qwerty)" };
  xkb_types { include "complete" };
  xkb_compat { include "complete" };
  xkb_symbols {
)xkb";
constexpr char kFunctionKeys[] = R"xkb(    key <FK13> { [ F13 ] };
    key <FK14> { [ F14 ] };
    key <FK15> { [ F15 ] };
    key <FK16> { [ F16 ] };
    key <FK17> { [ F17 ] };
    key <FK18> { [ F18 ] };
    key <FK19> { [ F19 ] };
    key <FK20> { [ F20 ] };
)xkb";
constexpr char kUsSymbols[] = "pc+us+inet(evdev)";
// Without the media keys: their keys carry a text's characters.
constexpr char kTypingSymbols[] = "pc+us";
// Xwayland keeps only the X key codes 8 to 255.
constexpr xkb_keycode_t kLastXKeycode = 255;

// Closes the two blocks that kKeymapHead leaves open. The function keys follow the include so that
// their symbols replace the included ones for the same keys.
std::string keymap_source(const char* symbols, const std::string& added_keys) {
  return std::string(kKeymapHead) + "    include \"" + symbols + "\"\n" + kFunctionKeys +
         added_keys + "  };\n};\n";
}

xkb_keymap* compile(xkb_context* context, const std::string& source) {
  return xkb_keymap_new_from_string(context, source.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                    XKB_KEYMAP_COMPILE_NO_FLAGS);
}

// The names of the keys, in key code order, that have a name and no symbols.
std::vector<std::string> free_key_names(xkb_keymap* keymap) {
  std::vector<std::string> names;
  // Stops at 255 even if the keymap goes on, since a character on a higher key would not reach
  // Xwayland windows. Codes the keymap does not define come back without a name and are skipped.
  for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= kLastXKeycode; ++code) {
    const char* name = xkb_keymap_key_get_name(keymap, code);
    if (name != nullptr && xkb_keymap_num_layouts_for_key(keymap, code) == 0) {
      names.emplace_back(name);
    }
  }
  return names;
}

// One line per keysym, each on the next free key: "key <I120> { [ U4F60 ] };".
std::string added_key_lines(const std::vector<std::uint32_t>& keysyms,
                            const std::vector<std::string>& free_keys) {
  std::string lines;
  // Ends with the shorter list: 200 keysyms and 121 free keys give 121 lines.
  for (std::size_t i = 0; i != keysyms.size() && i != free_keys.size(); ++i) {
    char name[64];
    if (xkb_keysym_get_name(keysyms[i], name, sizeof name) <= 0) break;
    lines += "    key <" + free_keys[i] + "> { [ " + name + " ] };\n";
  }
  return lines;
}

bool is_super_key(xkb_keymap* keymap, xkb_keycode_t code) {
  const xkb_keysym_t* syms = nullptr;
  const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
  return count == 1 && (syms[0] == XKB_KEY_Super_L || syms[0] == XKB_KEY_Super_R);
}

}  // namespace

std::unique_ptr<XkbUsKeymap> XkbUsKeymap::create() {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  if (context == nullptr) return nullptr;
  return adopt(context, compile(context, keymap_source(kUsSymbols, "")));
}

std::unique_ptr<XkbUsKeymap> XkbUsKeymap::create_with(const std::vector<std::uint32_t>& keysyms) {
  std::unique_ptr<XkbUsKeymap> us = create();
  if (!us) return nullptr;
  std::vector<std::uint32_t> missing;
  for (std::uint32_t keysym : keysyms) {
    // place_of looks at both levels, so a capital such as G counts as present and takes no free
    // key.
    if (us->place_of(keysym)) continue;
    // Keeps one entry per character in order of first use. That order decides who gets a key when
    // the free ones run short.
    if (std::find(missing.begin(), missing.end(), keysym) == missing.end()) {
      missing.push_back(keysym);
    }
  }
  // With nothing to add, the plain keymap is returned and the media keys keep their symbols.
  if (missing.empty()) return us;
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  if (context == nullptr) return nullptr;
  // Compiled only to learn which keys are free. The source includes F13 to F20, so their keys have
  // symbols here and are not given away.
  xkb_keymap* typing = compile(context, keymap_source(kTypingSymbols, ""));
  if (typing == nullptr) {
    xkb_context_unref(context);
    return nullptr;
  }
  const std::string lines = added_key_lines(missing, free_key_names(typing));
  // The free key names were copied into strings, so this keymap can go before the final one is
  // compiled.
  xkb_keymap_unref(typing);
  return adopt(context, compile(context, keymap_source(kTypingSymbols, lines)));
}

// Takes the context and the keymap (null when it did not compile).
std::unique_ptr<XkbUsKeymap> XkbUsKeymap::adopt(xkb_context* context, xkb_keymap* keymap) {
  char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
  xkb_state* state = keymap ? xkb_state_new(keymap) : nullptr;
  // A failure at any step releases everything, the context included, so callers have nothing to
  // clean up. The release calls accept null.
  if (text == nullptr || state == nullptr) {
    std::free(text);
    xkb_state_unref(state);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return nullptr;
  }
  std::string owned(text);
  // xkbcommon allocates the text with malloc and leaves freeing it to the caller.
  std::free(text);
  return std::unique_ptr<XkbUsKeymap>(new XkbUsKeymap(context, keymap, state, std::move(owned)));
}

XkbUsKeymap::XkbUsKeymap(xkb_context* context, xkb_keymap* keymap, xkb_state* state,
                         std::string text)
    : context_(context), keymap_(keymap), state_(state), text_(std::move(text)) {
  const xkb_mod_index_t super = xkb_keymap_mod_get_index(keymap_, "Super");
  // A modifier the keymap lacks has an invalid index far above 31, and shifting by that is
  // undefined. The mask then stays 0 and adds no bit.
  if (super < 32) super_mask_ = 1u << super;
  const xkb_mod_index_t shift = xkb_keymap_mod_get_index(keymap_, XKB_MOD_NAME_SHIFT);
  if (shift < 32) shift_mask_ = 1u << shift;
}

XkbUsKeymap::~XkbUsKeymap() {
  xkb_state_unref(state_);
  xkb_keymap_unref(keymap_);
  xkb_context_unref(context_);
}

std::optional<std::uint32_t> XkbUsKeymap::evdev_code_for(std::uint32_t keysym) const {
  return code_on_level(keysym, 0);
}

std::optional<std::uint32_t> XkbUsKeymap::code_on_level(std::uint32_t keysym,
                                                        xkb_level_index_t level) const {
  const xkb_keycode_t last = xkb_keymap_max_keycode(keymap_);
  // Starts at 8 or above so that the subtraction below cannot wrap around. The scan goes upward,
  // so the lowest key code wins when several keys type the keysym.
  for (xkb_keycode_t code = std::max(xkb_keymap_min_keycode(keymap_), kEvdevOffset); code <= last;
       ++code) {
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap_, code, 0, level, &syms);
    for (int i = 0; i < count; ++i) {
      // The first level is taken without a modifier check; a higher one counts only if Shift by
      // itself reaches it.
      if (syms[i] == keysym && (level == 0 || selected_by_shift(code, level))) {
        return code - kEvdevOffset;
      }
    }
  }
  return std::nullopt;
}

// Shift alone selects the level (not Caps Lock, Num Lock or AltGr).
bool XkbUsKeymap::selected_by_shift(xkb_keycode_t code, xkb_level_index_t level) const {
  xkb_mod_mask_t masks[8];
  const std::size_t count =
      xkb_keymap_key_get_mods_for_level(keymap_, code, 0, level, masks, std::size(masks));
  // Compares whole masks, so a combination of Shift with another modifier does not match. One
  // match is enough: a level reached by either Shift or Caps Lock passes.
  return std::find(masks, masks + count, shift_mask_) != masks + count;
}

std::optional<XkbUsKeymap::KeyPlace> XkbUsKeymap::place_of(std::uint32_t keysym) const {
  // The whole keymap is searched for an unshifted key first, so such a key wins even over a lower
  // key code that would need Shift.
  if (std::optional<std::uint32_t> code = code_on_level(keysym, 0)) return KeyPlace{*code, false};
  if (std::optional<std::uint32_t> code = code_on_level(keysym, 1)) return KeyPlace{*code, true};
  return std::nullopt;
}

XkbUsKeymap::Modifiers XkbUsKeymap::update_key(std::uint32_t evdev_code, bool pressed) {
  const xkb_keycode_t code = evdev_code + kEvdevOffset;
  xkb_state_update_key(state_, code, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
  if (is_super_key(keymap_, code)) {
    if (pressed) {
      // A set of codes rather than a flag or a count: a repeated press adds nothing, and releasing
      // the right Super key while the left is held leaves one entry.
      super_keys_down_.insert(code);
    } else {
      super_keys_down_.erase(code);
    }
  }
  // The bit is added to the returned mask only, never to state_, so it disappears with the last
  // Super key released. With Shift and Super held, depressed is Shift, Mod4 and Super together.
  const std::uint32_t super = super_keys_down_.empty() ? 0 : super_mask_;
  return Modifiers{xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED) | super,
                   xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                   xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
                   xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE)};
}

}  // namespace tapdeck
