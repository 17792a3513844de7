/*
 * Binds the compositor's globals for virtual input and works out where its outputs lie.
 * read_wayland_objects starts the registry listener, on_global binds what it wants as each global
 * is announced, and the output events then fill one BoundOutput per output. Once both round trips
 * are done, note_outputs turns those records into logical rectangles. The listeners hold raw
 * pointers to the WaylandObjects and its BoundOutputs, so both must stay at their addresses while
 * events can still be dispatched.
 */
#include "wlroots/wayland_objects.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wayland/wayland_roundtrip.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace tapdeck {
namespace {

void on_geometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                 const char*, const char*, int32_t) {
  auto* output = static_cast<BoundOutput*>(data);
  output->x = x;
  output->y = y;
}

void on_mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  auto* output = static_cast<BoundOutput*>(data);
  // Modes that are merely supported may be announced too. Without a current one the sizes stay 0,
  // and note_outputs drops the output.
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  output->mode_width = width;
  output->mode_height = height;
}

void on_done(void*, wl_output*) {}

void on_scale(void* data, wl_output*, int32_t factor) {
  // Kept at 1 or more because note_outputs divides by it.
  static_cast<BoundOutput*>(data)->scale = std::max(1, factor);
}

// name and description come only with version 4, which is not bound.
const wl_output_listener kOutputListener = {on_geometry, on_mode, on_done,
                                            on_scale,    nullptr, nullptr};

template <typename T>
T* bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered,
        uint32_t wanted) {
  // Binding above the offered version is a protocol error. With 2 wanted, an output offered at 4
  // is bound at 2 and one offered at 1 stays at 1, where no scale event comes and the scale keeps
  // its default.
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t version) {
  auto* objects = static_cast<WaylandObjects*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && objects->seat == nullptr) {
    objects->seat = bind<wl_seat>(registry, name, &wl_seat_interface, version, 1);
  } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
    auto output = std::make_unique<BoundOutput>();
    output->output = bind<wl_output>(registry, name, &wl_output_interface, version, 2);
    // The listener keeps this address. The record lives on the heap, so it does not move when
    // bound_outputs grows.
    wl_output_add_listener(output->output, &kOutputListener, output.get());
    objects->bound_outputs.push_back(std::move(output));
  } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    objects->pointer_manager = bind<zwlr_virtual_pointer_manager_v1>(
        registry, name, &zwlr_virtual_pointer_manager_v1_interface, version, 1);
  } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    objects->keyboard_manager = bind<zwp_virtual_keyboard_manager_v1>(
        registry, name, &zwp_virtual_keyboard_manager_v1_interface, version, 1);
  }
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {on_global, on_global_remove};

void note_outputs(WaylandObjects& objects) {
  for (const auto& bound : objects.bound_outputs) {
    if (bound->mode_width <= 0 || bound->mode_height <= 0) continue;
    // The layout is in logical units: a 3840x2160 mode at scale 2 becomes a 1920x1080 box.
    objects.outputs.push_back(LayoutBox{bound->x, bound->y, bound->mode_width / bound->scale,
                                        bound->mode_height / bound->scale});
  }
}

}  // namespace

WaylandObjects::~WaylandObjects() {
  // Devices go before the managers they came from, and the registry goes last. The display must
  // still be open, since these calls use its connection.
  if (pointer) zwlr_virtual_pointer_v1_destroy(pointer);
  if (keyboard) zwp_virtual_keyboard_v1_destroy(keyboard);
  if (pointer_manager) zwlr_virtual_pointer_manager_v1_destroy(pointer_manager);
  // The keyboard manager has no destructor request.
  if (keyboard_manager) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(keyboard_manager));
  for (const auto& bound : bound_outputs) wl_output_destroy(bound->output);
  if (seat) wl_seat_destroy(seat);
  if (registry) wl_registry_destroy(registry);
}

std::unique_ptr<WaylandObjects> read_wayland_objects(wl_display* display, int timeout_ms) {
  auto objects = std::make_unique<WaylandObjects>();
  objects->registry = wl_display_get_registry(display);
  wl_registry_add_listener(objects->registry, &kRegistryListener, objects.get());
  // The first round trip lists the globals, the second the outputs' state.
  if (!desktop::roundtrip_within(display, timeout_ms) ||
      !desktop::roundtrip_within(display, timeout_ms)) {
    return nullptr;
  }
  note_outputs(*objects);
  // All parts are needed together. On nullptr the destructor releases whatever was already bound.
  if (objects->seat == nullptr || objects->pointer_manager == nullptr ||
      objects->keyboard_manager == nullptr || objects->outputs.empty()) {
    return nullptr;
  }
  return objects;
}

}  // namespace tapdeck
