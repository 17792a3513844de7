#pragma once

// Input through one remote desktop session of mutter (RemoteDesktop, with a
// ScreenCast stream per monitor for absolute pointer motion), opened with
// the first event and stopped when this object goes, on every path, after
// what is held has been released above it (HeldInput). Should the process
// die anyway, mutter ends the session with its bus connection.
//
// A seat without a keyboard of its own (no physical one) gains one only
// when the session's first key goes down, and the windows learn of it only
// then: that key would be lost. The first key of a session on such a seat
// is therefore preceded by one that types nothing. A seat without a pointer
// gains one with the session's first motion, and a press sent before the
// windows have taken it is lost: there the first motion is confirmed, given
// a moment, and made again. On such a seat the pointer also
// leaves the windows when the session stops, and GTK 4, which handles the
// wheel on its next frame, drops what it has not handled yet: after a
// scroll the session stays a moment longer.
//
// A press or a wheel turn that mutter handles only after tapdeck gave up on
// it (mutter stopped answering) would still reach the window, and a press
// is then released by the session's Stop: a click or a key stroke from a
// run that failed. Each is therefore sent only once mutter has just
// answered a question that changes nothing: should it stop answering, the
// call left queued is that question. A double click counts as one press
// there: its second press follows the first without waiting.
//
// mutter stamps each event with the time it handles the call, and a busy
// mutter answers only after the frame it is drawing: a round trip between
// two presses of a double click can put them further apart than the
// double-click time, and one between a key's press and release can hold
// the key long enough for the window to repeat it. Events therefore go out
// without waiting for their answers, which are read before the next press
// (the question above) and by confirm(); a key's release and a wheel turn
// wait for them in their own verbs.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "input/input_device.h"
#include "mutter/monitor_layout.h"
#include "mutter/remote_desktop_link.h"
#include "mutter/seat_devices.h"
#include "mutter/seat_keymap.h"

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

class MutterInput : public InputDevice {
 public:
  // Blocks the thread for at least `microseconds`.
  using Pause = std::function<void(unsigned microseconds)>;
  // What the seat holds before the session adds its own devices.
  using SeatProbe = std::function<SeatDevices()>;
  // The seat's keymap in XKB's text format; empty when it cannot be read.
  using KeymapReader = std::function<std::string()>;

  // By default the pause sleeps and the probe and the reader ask the compositor.
  explicit MutterInput(std::unique_ptr<RemoteDesktopLink> link, Pause pause = nullptr,
                       SeatProbe seat_devices = nullptr, KeymapReader read_keymap = nullptr);
  ~MutterInput() override;
  MutterInput(const MutterInput&) = delete;
  MutterInput& operator=(const MutterInput&) = delete;

  // Opens the session on the first call; false when mutter refused it (and
  // on every later call then).
  bool ready();
  // Whether mutter finds the keysym in the seat's keymap (seat_keymap.h),
  // read with the first key once the seat has a keyboard; a key that goes
  // by key code always can. The GNOME default is assumed when the keymap
  // cannot be read.
  bool can_type(Keysym keysym) override;
  bool can_point() override { return ready(); }
  // Each false when the session is not open or mutter answered with an
  // error; the pointer's verbs only send (confirm).
  bool move_pointer(int x, int y) override;
  bool button_down(PointerButton button) override;
  bool button_up(PointerButton button) override;
  bool turn_wheel(int clicks) override;
  // Stops at the first refused press; the last press is confirmed with the
  // release.
  bool keys_down(const std::vector<Keysym>& modifiers, Keysym key) override;
  // Every key is released even after a refused release.
  bool keys_up(const std::vector<Keysym>& keys) override;
  // Whether mutter took every event sent (true before the session opens).
  bool confirm() override;

 private:
  bool open();
  const SeatDevices& seat();
  bool introduce_keyboard();
  const SeatKeymap* keymap();
  bool introduce_pointer(const std::string& stream, StreamPoint point);
  bool send_key(Keysym keysym, bool pressed);

  std::unique_ptr<RemoteDesktopLink> link_;
  bool open_tried_ = false;
  bool open_ = false;
  bool keyboard_introduced_ = false;
  bool pointer_introduced_ = false;
  bool wheel_turned_ = false;
  bool button_pressed_ = false;
  Pause pause_;
  SeatProbe seat_probe_;
  std::optional<SeatDevices> seat_;
  KeymapReader read_keymap_;
  bool keymap_read_ = false;
  std::unique_ptr<SeatKeymap> keymap_;
  std::vector<LogicalMonitor> monitors_;
  std::vector<std::string> streams_;
};

// A session's input over `link`, opened now; nullptr without a link or
// when mutter refused the session.
std::unique_ptr<MutterInput> open_mutter_input(std::unique_ptr<RemoteDesktopLink> link,
                                               MutterInput::Pause pause = nullptr,
                                               MutterInput::SeatProbe seat_devices = nullptr,
                                               MutterInput::KeymapReader read_keymap = nullptr);
// The same over the session bus.
std::unique_ptr<InputDevice> open_session_mutter_input();

}  // namespace tapdeck::mutter
