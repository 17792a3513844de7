#pragma once

// KWin's fake input (org_kde_kwin_fake_input): one client-side device whose
// pointer, wheel and key events KWin feeds to the windows like those of real
// devices. KWin offers the interface only to programs that an installed
// .desktop file names (X-KDE-Wayland-Interfaces): to any other it is
// missing from the registry, which open() reports as refused. Remembers
// every key and button it holds down and releases them, in reverse order,
// before it goes away, on every path; while anything is held, signals that
// would end the process wait (TerminationDeferral).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xtest/termination_deferral.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_keyboard;
struct org_kde_kwin_fake_input;

namespace tapdeck {

class KwinKeymap;

enum class FakeInputOpen { opened, no_compositor, refused };

class FakeInputDevice {
 public:
  // Connects to $WAYLAND_DISPLAY, binds fake input and authenticates;
  // *outcome says why it returned nullptr.
  static std::unique_ptr<FakeInputDevice> open(FakeInputOpen* outcome);
  ~FakeInputDevice();
  FakeInputDevice(const FakeInputDevice&) = delete;
  FakeInputDevice& operator=(const FakeInputDevice&) = delete;

  // The session's keymap (see kwin_keymap.h), read at the first call;
  // nullptr without XKB data.
  const KwinKeymap* keymap();
  // Moves the pointer to a point of the compositor's global space.
  void move_pointer(int x, int y);
  void press_button(std::uint32_t button);
  void release_button(std::uint32_t button);
  // clicks > 0 scrolls up, < 0 down: one wheel notch each.
  void turn_wheel(int clicks);
  // Presses the modifiers, then the key (evdev codes).
  void press_key(std::uint32_t key, const std::vector<std::uint32_t>& modifiers);
  // Releases the key, then every key still held, in reverse press order.
  void release_key(std::uint32_t key);
  // False once the compositor connection has failed: what was sent may not
  // have arrived.
  bool connected() const;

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
  void send_key(std::uint32_t key, bool pressed);
  void release_everything();
  void update_deferral();

  wl_display* display_;
  std::unique_ptr<Globals> globals_;
  bool keymap_tried_ = false;
  std::unique_ptr<KwinKeymap> keymap_;
  std::vector<std::uint32_t> held_keys_;
  std::vector<std::uint32_t> held_buttons_;
  bool wheel_turned_ = false;
  TerminationDeferral deferral_;
};

}  // namespace tapdeck
