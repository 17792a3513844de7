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
// TerminationDeferral).
class XTestEvents {
 public:
  explicit XTestEvents(std::unique_ptr<X11Display> display);
  ~XTestEvents();
  XTestEvents(const XTestEvents&) = delete;
  XTestEvents& operator=(const XTestEvents&) = delete;

  // True when the keysym can be typed: it has a key code in the current
  // keymap, or a spare key code is free to carry it.
  bool can_type(KeySym keysym);
  // Presses the modifiers, then the key.
  void press_key(KeySym keysym, const std::vector<KeySym>& modifiers);
  // Releases the key, then every key still held, in reverse press order.
  void release_key(KeySym keysym);

  void move_pointer(int x, int y);
  void press_button(unsigned button);
  void release_button(unsigned button);
  // clicks > 0 scrolls up, < 0 down.
  void turn_wheel(int clicks);

 private:
  void wait_until_handled();
  KeyCode keycode_for_press(KeySym keysym);
  void fake_key(KeyCode keycode, bool down);
  void release_held_keys();
  void release_held_buttons();
  std::optional<KeyCode> find_spare_keycode();
  bool map_spare(KeyCode keycode, KeySym keysym);
  void restore_spare();
  void defer_termination_while_held();

  std::unique_ptr<X11Display> display_;
  std::vector<KeyCode> held_keys_;
  std::vector<unsigned> held_buttons_;
  // The key code lent to a keysym that the keymap lacks, while it is lent.
  std::optional<KeyCode> lent_keycode_;
  KeySym lent_keysym_ = NoSymbol;
  TerminationDeferral termination_deferral_;
};

}  // namespace tapdeck
