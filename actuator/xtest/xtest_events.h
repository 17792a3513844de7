#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "xtest/termination_deferral.h"
#include "xtest/x11_display.h"

namespace tapdeck {

// X has no pixel wheel: a scroll becomes clicks of wheel buttons 4 (up, for
// a positive delta) and 5 (down). One click is taken to be worth about what
// one wheel notch scrolls in a GTK list (about 60 px), rounded to the nearest
// click, halves away from zero. The count is capped so that an absurd delta
// cannot keep the tool posting for minutes.
inline constexpr int kPixelsPerWheelClick = 60;
inline constexpr int kMaxWheelClicks = 1000;

// Signed number of wheel clicks for a pixel delta (positive scrolls up).
int wheel_clicks_for_pixels(std::int32_t pixel_delta);

// A screen coordinate as the X server takes it: rounded to the nearest pixel
// and clamped to the 16-bit range of the protocol (a far point would
// otherwise wrap around onto the screen). Nothing for NaN and infinities.
std::optional<int> x_coordinate(double value);

// Posts input through XTest, which applications see as real input (unlike
// XSendEvent). Remembers every key and button it holds down so that none
// stays down: the release of a key also releases the modifiers pressed with
// it, and destruction releases whatever is still held, on any path. While
// anything is held, signals that would end the process wait (see
// TerminationDeferral), but never longer than the server's answer bound: a
// lost server ends the wait, and what is held is released without waiting.
// A run killed outright cannot release anything, so construction releases
// what the XTest devices still hold and gives back a spare key code that
// an earlier run left lent.
class XTestEvents {
 public:
  explicit XTestEvents(std::unique_ptr<X11Display> display);
  ~XTestEvents();
  XTestEvents(const XTestEvents&) = delete;
  XTestEvents& operator=(const XTestEvents&) = delete;

  // True once the X server died or stopped answering: no event can be posted.
  bool lost() const { return display_->lost(); }

  // True when the keysym can be typed: it has a key code in the current
  // keymap, or a spare key code is free to carry it.
  bool can_type(KeySym keysym);
  // Presses the modifiers, then the key. False, with nothing pressed, when a
  // modifier is not a modifier key of the keymap or the key cannot be given
  // a key code; false too when the server is lost.
  bool press_key(KeySym keysym, const std::vector<KeySym>& modifiers);
  // Releases the key, then every key still held, in reverse press order.
  // False when the server is lost.
  bool release_key(KeySym keysym);

  // Each false when the server is lost.
  bool move_pointer(int x, int y);
  bool press_button(unsigned button);
  bool release_button(unsigned button);
  // clicks > 0 scrolls up, < 0 down.
  bool turn_wheel(int clicks);

 private:
  bool wait_until_handled();
  void give_up();
  std::optional<std::vector<KeyCode>> modifier_keycodes(const std::vector<KeySym>& modifiers);
  KeyCode keycode_for_press(KeySym keysym);
  void fake_key(KeyCode keycode, bool down);
  void release_held_keys();
  void release_held_buttons();
  bool map_spare(KeyCode keycode, KeySym keysym);
  void restore_spare();
  void clear_keycode(KeyCode keycode);
  void defer_termination_while_held();

  std::unique_ptr<X11Display> display_;
  std::vector<KeyCode> held_keys_;
  std::vector<unsigned> held_buttons_;
  // The key code lent to a keysym that the keymap lacks, while it is lent.
  std::optional<KeyCode> lent_keycode_;
  KeySym lent_keysym_ = NoSymbol;
  // The key pressed last and its key code: its release must not look the
  // code up again (a lookup after a keymap change waits for the server).
  KeySym pressed_keysym_ = NoSymbol;
  KeyCode pressed_keycode_ = 0;
  TerminationDeferral termination_deferral_;
};

}  // namespace tapdeck
