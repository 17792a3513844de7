#pragma once

// One input device of a desktop: what tapdeck's events come down to on
// every backend (XTest, the wlroots virtual devices, KWin's fake input, a
// mutter remote desktop session). Keys are named by keysym and each device
// finds them in its own keymap; points are pixels of the desktop's global
// space. Every verb answers whether what it sent was delivered: the server
// or compositor confirmed that it took it (a round trip, mutter's answer);
// false once it is gone, refused it, or did not answer in time. A device
// may instead send pointer motion and buttons without waiting, so that a
// double click keeps its spacing: its verbs then answer whether the event
// went out, and confirm() whether everything sent was taken. What is
// held down is remembered above the devices, once (HeldInput), which also
// releases it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tapdeck {

// An X keysym; xkbcommon and mutter use the same values.
using Keysym = std::uint32_t;
inline constexpr Keysym kNoKeysym = 0;

enum class PointerButton { left, right };

class InputDevice {
 public:
  virtual ~InputDevice() = default;

  // Whether `keysym` can be pressed; a device may set its keyboard up now.
  virtual bool can_type(Keysym keysym) = 0;
  // Readies the device to type every keysym of a text (a device may build a
  // keymap that holds them all at once) and answers the index of the first
  // one it cannot type, or keysyms.size() when it can type them all. Typing
  // then goes key by key through keys_down and keys_up.
  virtual std::size_t prepare_keysyms(const std::vector<Keysym>& keysyms) {
    for (std::size_t i = 0; i != keysyms.size(); ++i) {
      if (!can_type(keysyms[i])) return i;
    }
    return keysyms.size();
  }
  // Whether the pointer can be used; a device may set it up now.
  virtual bool can_point() = 0;

  virtual bool move_pointer(int x, int y) = 0;
  virtual bool button_down(PointerButton button) = 0;
  virtual bool button_up(PointerButton button) = 0;
  // clicks > 0 scrolls up, < 0 down: one wheel notch each.
  virtual bool turn_wheel(int clicks) = 0;
  // Presses the modifiers in order, then the key. On false some of them may
  // be down: the caller releases what it asked for.
  virtual bool keys_down(const std::vector<Keysym>& modifiers, Keysym key) = 0;
  // Releases the keys in the order given; a key that is not down is skipped
  // or released harmlessly.
  virtual bool keys_up(const std::vector<Keysym>& keys) = 0;
  // Waits until the desktop has taken everything sent; false when it refused
  // some of it or did not answer in time.
  virtual bool confirm() { return true; }
};

}  // namespace tapdeck
