#pragma once

// KWin's fake input (org_kde_kwin_fake_input): one client-side device whose
// pointer, wheel and key events KWin feeds to the windows like those of real
// devices. KWin offers the interface only to programs that an installed
// .desktop file names (X-KDE-Wayland-Interfaces): to any other it is
// missing from the registry, which open() reports as refused. Keys are
// found in the session's own keymap (kwin_keymap.h). What a run holds is
// kept in a record (held_codes_record.h) that the next run reads: KWin
// keeps a dead client's keys down.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "input/input_device.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_keyboard;
struct org_kde_kwin_fake_input;

namespace tapdeck {

class KwinKeymap;
class HeldCodesRecord;
struct HeldCode;

enum class FakeInputOpen { opened, no_compositor, refused };

class FakeInputDevice : public InputDevice {
 public:
  // Connects to $WAYLAND_DISPLAY, binds fake input and authenticates;
  // *outcome says why it returned nullptr.
  static std::unique_ptr<FakeInputDevice> open(FakeInputOpen* outcome);
  ~FakeInputDevice() override;
  FakeInputDevice(const FakeInputDevice&) = delete;
  FakeInputDevice& operator=(const FakeInputDevice&) = delete;

  // The session's keymap (see kwin_keymap.h), read at the first call;
  // nullptr without XKB data.
  const KwinKeymap* keymap();

  // The keymap is read here, with the first key. Only what the session's
  // layout has can be typed (kwin_keymap.h).
  bool can_type(Keysym keysym) override;
  bool can_point() override { return true; }
  // Moves the pointer to a point of the compositor's global space.
  bool move_pointer(int x, int y) override;
  bool button_down(PointerButton button) override;
  bool button_up(PointerButton button) override;
  bool turn_wheel(int clicks) override;
  // A modifier that the keymap lacks is left out; a key on a level of its
  // own (a capital, a symbol on AltGr) gets the modifiers of its level.
  bool keys_down(const std::vector<Keysym>& modifiers, Keysym key) override;
  bool keys_up(const std::vector<Keysym>& keys) override;

  // What the registry and the seat gave while connecting.
  struct Globals {
    wl_registry* registry = nullptr;
    org_kde_kwin_fake_input* fake_input = nullptr;
    std::uint32_t fake_input_version = 0;
    wl_seat* seat = nullptr;
    std::uint32_t seat_capabilities = 0;
    wl_keyboard* keyboard = nullptr;
    std::string keymap_text;
  };

 private:
  FakeInputDevice(wl_display* display, std::unique_ptr<Globals> globals);
  void release_leftovers();
  void send(const HeldCode& held, bool pressed);
  // Recorded before they are sent; struck off once their release arrived.
  bool press(const std::vector<HeldCode>& codes);
  bool release(const std::vector<HeldCode>& codes);
  // Sends what is queued and waits, within a bound, until the compositor has
  // handled it; false when it has not (broken connection, no answer).
  bool deliver();
  void send_motion(int x, int y);
  void send_wheel_primer(double step);

  wl_display* display_;
  std::unique_ptr<Globals> globals_;
  bool keymap_tried_ = false;
  std::unique_ptr<KwinKeymap> keymap_;
  std::optional<std::pair<int, int>> pointer_;  // where move_pointer put it
  bool wheel_turned_ = false;
  bool lost_ = false;
  std::unique_ptr<HeldCodesRecord> record_;
  // The level keys (Shift, AltGr) that keys_down added to a key's chord.
  std::map<Keysym, std::vector<std::uint32_t>> level_modifiers_;
};

// Fake input for tapdeck's commands: when KWin refuses it, one line on
// standard error says what the user can do (the command then ends with an
// error, never with a result line).
std::unique_ptr<InputDevice> open_kwin_fake_input();

}  // namespace tapdeck
