#pragma once

// A virtual pointer and a virtual keyboard on a wlroots compositor
// (zwlr_virtual_pointer_manager_v1, zwp_virtual_keyboard_manager_v1); the
// compositor feeds their events to the windows like those of real devices.
// Keys are found in a US keymap of its own, which the keyboard carries.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "input/input_device.h"

struct wl_display;

namespace tapdeck {

class XkbUsKeymap;
struct WaylandObjects;

// The box that holds every output, in compositor (layout) coordinates.
struct LayoutBox {
  int x = 0, y = 0, width = 0, height = 0;
};

class VirtualDevices : public InputDevice {
 public:
  // Connects to $WAYLAND_DISPLAY; nullptr when the compositor lacks one of
  // the protocols, a seat or an output. Each device is created when it is
  // first used.
  static std::unique_ptr<VirtualDevices> open();
  ~VirtualDevices() override;
  VirtualDevices(const VirtualDevices&) = delete;
  VirtualDevices& operator=(const VirtualDevices&) = delete;

  // Create the device on first use; false when the compositor refused it.
  // The senders below fail without their device.
  bool ensure_pointer();
  bool ensure_keyboard();

  // The keyboard is created here, with the first key.
  bool can_type(Keysym keysym) override;
  // The keymap gains a key for each character that a US keyboard lacks;
  // the keyboard is created with it (or given it, once it exists).
  std::size_t prepare_keysyms(const std::vector<Keysym>& keysyms) override;
  // The pointer is created here, with the first pointer event.
  bool can_point() override { return ensure_pointer(); }
  // Moves the pointer to a layout point (kept inside the box).
  bool move_pointer(int x, int y) override;
  bool button_down(PointerButton button) override;
  bool button_up(PointerButton button) override;
  bool turn_wheel(int clicks) override;
  // A modifier that the keymap lacks is left out.
  bool keys_down(const std::vector<Keysym>& modifiers, Keysym key) override;
  bool keys_up(const std::vector<Keysym>& keys) override;

 private:
  VirtualDevices(wl_display* display, std::unique_ptr<WaylandObjects> objects,
                 std::unique_ptr<XkbUsKeymap> keymap);
  bool create_devices();
  bool upload_keymap();
  // The index of the first keysym that the keymap has no key for.
  std::size_t first_missing(const std::vector<Keysym>& keysyms) const;
  void introduce_keyboard();
  void send_key(std::uint32_t key, bool pressed);
  void release_shift_of_released_key();
  bool send_button(std::uint32_t button, bool pressed);
  // Sends what is queued and waits, within a bound, until the compositor has
  // handled it; false when it has not (broken connection, no answer).
  bool deliver();
  std::uint32_t now_ms() const;

  wl_display* display_;
  std::unique_ptr<WaylandObjects> objects_;
  std::unique_ptr<XkbUsKeymap> keymap_;
  LayoutBox layout_;
  bool wheel_turned_ = false;
  // The key whose press also pressed Shift (it was on the Shift level), while it is down.
  Keysym shifted_key_ = kNoKeysym;
  bool shifted_key_down_ = false;
  bool lost_ = false;
};

// The layout box of outputs given by their positions and logical sizes.
LayoutBox layout_box(const std::vector<LayoutBox>& outputs);

}  // namespace tapdeck
