#include "mutter/seat_devices.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "wayland/wayland_roundtrip.h"

namespace tapdeck::mutter {
namespace {

constexpr int kRoundtripTimeoutMs = 1000;

struct SeatState {
  wl_seat* seat = nullptr;
  std::uint32_t capabilities = 0;
};

void on_capabilities(void* data, wl_seat*, std::uint32_t capabilities) {
  static_cast<SeatState*>(data)->capabilities = capabilities;
}
void on_name(void*, wl_seat*, const char*) {}
const wl_seat_listener seat_listener = {on_capabilities, on_name};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t) {
  auto* state = static_cast<SeatState*>(data);
  if (state->seat != nullptr || std::strcmp(interface, wl_seat_interface.name) != 0) return;
  state->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  wl_seat_add_listener(state->seat, &seat_listener, state);
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registry_listener = {on_global, on_global_remove};

struct DisplayDisconnect {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};

}  // namespace

// Two round trips: the first brings the seat global, the second its capabilities.
SeatDevices seat_devices() {
  std::unique_ptr<wl_display, DisplayDisconnect> display(wl_display_connect(nullptr));
  if (!display) return {};
  SeatState state;
  wl_registry* registry = wl_display_get_registry(display.get());
  wl_registry_add_listener(registry, &registry_listener, &state);
  const bool answered = desktop::roundtrip_within(display.get(), kRoundtripTimeoutMs) &&
                        desktop::roundtrip_within(display.get(), kRoundtripTimeoutMs);
  if (state.seat != nullptr) wl_seat_destroy(state.seat);
  wl_registry_destroy(registry);
  if (!answered) return {};
  return {.keyboard = (state.capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0,
          .pointer = (state.capabilities & WL_SEAT_CAPABILITY_POINTER) != 0};
}

}  // namespace tapdeck::mutter
