#pragma once

// Input through one remote desktop session of mutter, opened with the first
// event and stopped when this object goes, on every path. Remembers every
// key and button it holds down and releases them, in reverse order, before
// the session stops; while anything is held, signals that would end the
// process wait (TerminationDeferral). Should the process die anyway, mutter
// ends the session with its bus connection.
//
// A seat without a keyboard of its own (no physical one) gains one only
// when the session's first key goes down, and the windows learn of it only
// then: that key would be lost. The first key of a session on such a seat
// is therefore preceded by one that types nothing. On such a seat the pointer also
// leaves the windows when the session stops, and GTK 4, which handles the
// wheel on its next frame, drops what it has not handled yet: after a
// scroll the session stays a moment longer.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mutter/monitor_layout.h"
#include "mutter/remote_desktop_link.h"
#include "xtest/termination_deferral.h"

namespace tapdeck::mutter {

// A key as mutter is asked to press it: by keysym, which mutter finds in
// the desktop's keymap like X11 does, or by evdev key code.
struct MutterKey {
  bool by_keysym = true;
  std::uint32_t value = 0;
  bool operator==(const MutterKey&) const = default;
};

// F13 to F20 have no keysym in the keymaps GNOME sets up by default, where
// mutter would drop them silently: they go by their key code, and type what
// the physical key types on that desktop. Every other key goes by keysym.
MutterKey mutter_key_for_keysym(std::uint32_t keysym);

class MutterInput {
 public:
  // Blocks the thread for at least `microseconds`.
  using Pause = std::function<void(unsigned microseconds)>;
  // Whether the seat has a keyboard before the session adds its own.
  using KeyboardProbe = std::function<bool()>;

  // By default the pause sleeps and the probe asks the compositor.
  explicit MutterInput(std::unique_ptr<RemoteDesktopLink> link, Pause pause = nullptr,
                       KeyboardProbe seat_has_keyboard = nullptr);
  ~MutterInput();
  MutterInput(const MutterInput&) = delete;
  MutterInput& operator=(const MutterInput&) = delete;

  // Opens the session on the first call; false when mutter refused it (and
  // on every later call then).
  bool ready();
  // Each false when the session is not open or mutter answered with an error.
  bool move_pointer(double x, double y);
  bool set_button(std::int32_t evdev_button, bool pressed);
  // Presses the modifiers, then the key.
  bool press_key(MutterKey key, const std::vector<MutterKey>& modifiers);
  // Releases the key, then every key still held, in reverse press order.
  bool release_key(MutterKey key);
  // clicks > 0 scrolls up, < 0 down: one wheel notch each.
  bool turn_wheel(int clicks);

 private:
  bool open();
  bool introduce_keyboard();
  bool send_key(MutterKey key, bool pressed);
  void release_everything();
  void update_deferral();

  std::unique_ptr<RemoteDesktopLink> link_;
  bool open_tried_ = false;
  bool open_ = false;
  bool keyboard_introduced_ = false;
  bool wheel_turned_ = false;
  Pause pause_;
  KeyboardProbe seat_has_keyboard_;
  std::vector<LogicalMonitor> monitors_;
  std::vector<std::string> streams_;
  std::vector<MutterKey> held_keys_;
  std::vector<std::int32_t> held_buttons_;
  TerminationDeferral deferral_;
};

}  // namespace tapdeck::mutter
