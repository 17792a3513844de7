#pragma once

// A virtual pointer and a virtual keyboard on a wlroots compositor
// (zwlr_virtual_pointer_manager_v1, zwp_virtual_keyboard_manager_v1); the
// compositor feeds their events to the windows like those of real devices.
// Remembers every key and button it holds down and releases them, in reverse
// order, before the devices go away, on every path; while anything is held,
// signals that would end the process wait (TerminationDeferral).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "xtest/termination_deferral.h"

struct wl_display;

namespace tapdeck {

class XkbUsKeymap;
struct WaylandObjects;

// The box that holds every output, in compositor (layout) coordinates.
struct LayoutBox {
  int x = 0, y = 0, width = 0, height = 0;
};

class VirtualDevices {
 public:
  // Connects to $WAYLAND_DISPLAY; nullptr when the compositor lacks one of
  // the protocols, a seat or an output. Each device is created when it is
  // first used.
  static std::unique_ptr<VirtualDevices> open();
  ~VirtualDevices();
  VirtualDevices(const VirtualDevices&) = delete;
  VirtualDevices& operator=(const VirtualDevices&) = delete;

  const XkbUsKeymap& keymap() const { return *keymap_; }
  // Create the device on first use; false when the compositor refused it.
  // The senders below do nothing without their device.
  bool ensure_pointer();
  bool ensure_keyboard();
  // Moves the pointer to a layout point (nearest pixel, kept inside the box).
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

 private:
  VirtualDevices(wl_display* display, std::unique_ptr<WaylandObjects> objects,
                 std::unique_ptr<XkbUsKeymap> keymap);
  bool create_devices();
  void introduce_keyboard();
  void send_key(std::uint32_t key, bool pressed);
  void release_everything();
  void flush();
  void update_deferral();
  std::uint32_t now_ms() const;

  wl_display* display_;
  std::unique_ptr<WaylandObjects> objects_;
  std::unique_ptr<XkbUsKeymap> keymap_;
  LayoutBox layout_;
  std::vector<std::uint32_t> held_keys_;
  std::vector<std::uint32_t> held_buttons_;
  bool wheel_turned_ = false;
  TerminationDeferral deferral_;
};

// The layout box of outputs given by their positions and logical sizes.
LayoutBox layout_box(const std::vector<LayoutBox>& outputs);

}  // namespace tapdeck
