#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "input/input_device.h"
#include "xtest/x11_display.h"

namespace tapdeck {

// Posts input through XTest, which applications see as real input (unlike
// XSendEvent). A keysym on the second level of its key (a capital, "!") goes
// down with Shift, which comes up with it; a key that the keymap lacks is
// typed through a spare key code lent to it while it is down. Each verb returns once the server has
// handled it, so the pauses that follow are measured from its arrival, but
// never waits longer than the server's answer bound: a lost server fails
// the verb, and what is sent after that goes out without waiting. A run
// killed outright cannot release anything, so construction releases what
// the XTest devices still hold and gives back a spare key code that an
// earlier run left lent.
class XTestDevice : public InputDevice {
 public:
  // Null when there is no display to open or the server lacks XTest.
  static std::unique_ptr<XTestDevice> open();
  explicit XTestDevice(std::unique_ptr<X11Display> display);
  ~XTestDevice() override;
  XTestDevice(const XTestDevice&) = delete;
  XTestDevice& operator=(const XTestDevice&) = delete;

  // True once the X server died or stopped answering: no event can be posted.
  bool lost() const { return display_->lost(); }

  // True when the keysym has a key code in the current keymap, or a spare
  // key code is free to carry it.
  bool can_type(Keysym keysym) override;
  bool can_point() override { return !lost(); }
  bool move_pointer(int x, int y) override;
  bool button_down(PointerButton button) override;
  bool button_up(PointerButton button) override;
  bool turn_wheel(int clicks) override;
  // Every key code is found before anything goes down: false, with nothing
  // pressed, when a modifier is not a modifier key of the keymap or the key
  // cannot be given a key code.
  bool keys_down(const std::vector<Keysym>& modifiers, Keysym key) override;
  // Gives the lent key code back once its key is up.
  bool keys_up(const std::vector<Keysym>& keys) override;

 private:
  // Where a keysym is typed: its key code, and whether Shift goes with it.
  struct KeyPlace {
    KeyCode keycode = 0;
    bool shifted = false;
  };

  bool wait_until_handled();
  std::optional<std::vector<KeyCode>> modifier_keycodes(const std::vector<Keysym>& modifiers);
  KeyPlace key_for_press(KeySym keysym);
  std::optional<KeyPlace> key_in_keymap(KeySym keysym);
  void release_shift_of_released_key();
  void press(KeySym keysym, KeyCode keycode);
  void release(KeySym keysym);
  bool is_down(KeyCode keycode) const;
  bool map_spare(KeyCode keycode, KeySym keysym);
  void restore_spare();
  void clear_keycode(KeyCode keycode);

  std::unique_ptr<X11Display> display_;
  // The keys this device pressed, with the key code each went down with:
  // a release must not look the code up again (a lookup after a keymap
  // change waits for the server, and a lent code is found no more).
  std::vector<std::pair<KeySym, KeyCode>> down_;
  // The key code lent to a keysym that the keymap lacks, while it is lent.
  std::optional<KeyCode> lent_keycode_;
  KeySym lent_keysym_ = NoSymbol;
  // The key whose press also pressed Shift (it was on the second level), while it is down.
  KeySym shifted_key_ = NoSymbol;
};

}  // namespace tapdeck
