#pragma once

// The compositor's globals that the virtual devices need, bound from the
// registry, and the devices made from them. Destroys what it holds.

#include <memory>
#include <vector>

#include "wlroots/virtual_devices.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_output;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace tapdeck {

struct BoundOutput {
  wl_output* output = nullptr;
  int x = 0, y = 0;                     // position in the layout (geometry event)
  int mode_width = 0, mode_height = 0;  // current mode, in pixels
  int scale = 1;
};

struct WaylandObjects {
  WaylandObjects() = default;
  ~WaylandObjects();
  WaylandObjects(const WaylandObjects&) = delete;
  WaylandObjects& operator=(const WaylandObjects&) = delete;

  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  std::vector<std::unique_ptr<BoundOutput>> bound_outputs;
  std::vector<LayoutBox> outputs;  // logical rectangles, once read
  zwlr_virtual_pointer_manager_v1* pointer_manager = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboard_manager = nullptr;
  zwlr_virtual_pointer_v1* pointer = nullptr;
  zwp_virtual_keyboard_v1* keyboard = nullptr;
};

// Binds the seat, the outputs and both managers, and reads the outputs'
// positions and sizes; nullptr when one of them is missing or the compositor
// does not answer within the timeout.
std::unique_ptr<WaylandObjects> read_wayland_objects(wl_display* display, int timeout_ms);

}  // namespace tapdeck
