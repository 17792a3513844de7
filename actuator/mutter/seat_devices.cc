/*
 * Asks the compositor which input devices its seat has and which keymap its keyboard sends, over a
 * Wayland connection opened for that one question. The listeners write their answers into a
 * SeatState on the caller's stack, reached through their data pointer while a round trip
 * dispatches events. The order matters: the seat must be bound before its capabilities can arrive,
 * and the keyboard is requested only once they show one. A failed connection or round trip gives
 * an empty result.
 */
#include "mutter/seat_devices.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "wayland/wayland_roundtrip.h"

namespace tapdeck::mutter {
namespace {

// Applies to each round trip on its own, so read_seat_keymap, with three, can spend about 3000 ms
// in them.
constexpr int kRoundtripTimeoutMs = 1000;

struct SeatState {
  wl_seat* seat = nullptr;
  std::uint32_t capabilities = 0;
  std::string keymap;
};

void on_keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
               std::uint32_t size) {
  auto* state = static_cast<SeatState*>(data);
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped != MAP_FAILED) {
      const char* text = static_cast<const char*>(mapped);
      // The size counts the terminating NUL, which strnlen drops: 5 bytes holding "abcd" and a NUL
      // give 4 characters. Text without a NUL is still read no further than the mapping.
      state->keymap.assign(text, strnlen(text, size));
      munmap(mapped, size);
    }
  }
  // The received descriptor belongs to the client, so it is closed even when the format is not
  // used or the mapping failed.
  close(fd);
}
void on_enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void on_leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void on_key(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void on_modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                  std::uint32_t) {}
void on_repeat_info(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
// libwayland aborts on an event whose listener slot is null, hence the empty handlers.
const wl_keyboard_listener keyboard_listener = {on_keymap, on_enter,     on_leave,
                                                on_key,    on_modifiers, on_repeat_info};

void on_capabilities(void* data, wl_seat*, std::uint32_t capabilities) {
  static_cast<SeatState*>(data)->capabilities = capabilities;
}
void on_name(void*, wl_seat*, const char*) {}
const wl_seat_listener seat_listener = {on_capabilities, on_name};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t) {
  auto* state = static_cast<SeatState*>(data);
  // The first seat announced wins; later ones are ignored.
  if (state->seat != nullptr || std::strcmp(interface, wl_seat_interface.name) != 0) return;
  state->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  // Attached while the first round trip is still dispatching, so the listener is in place before
  // the capabilities event is read.
  wl_seat_add_listener(state->seat, &seat_listener, state);
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registry_listener = {on_global, on_global_remove};

struct DisplayDisconnect {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};

// The seat and its capabilities: two round trips.
bool read_seat(wl_display* display, wl_registry* registry, SeatState& state) {
  wl_registry_add_listener(registry, &registry_listener, &state);
  return desktop::roundtrip_within(display, kRoundtripTimeoutMs) &&
         desktop::roundtrip_within(display, kRoundtripTimeoutMs);
}

}  // namespace

// Two round trips: the first brings the seat global, the second its capabilities.
SeatDevices seat_devices() {
  std::unique_ptr<wl_display, DisplayDisconnect> display(wl_display_connect(nullptr));
  if (!display) return {};
  SeatState state;
  wl_registry* registry = wl_display_get_registry(display.get());
  const bool answered = read_seat(display.get(), registry, state);
  if (state.seat != nullptr) wl_seat_destroy(state.seat);
  wl_registry_destroy(registry);
  if (!answered) return {};
  // Without a seat the capabilities stay 0 and both are false.
  return {.keyboard = (state.capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0,
          .pointer = (state.capabilities & WL_SEAT_CAPABILITY_POINTER) != 0};
}

// A third round trip brings the keyboard's keymap.
std::string read_seat_keymap() {
  std::unique_ptr<wl_display, DisplayDisconnect> display(wl_display_connect(nullptr));
  if (!display) return {};
  SeatState state;
  wl_registry* registry = wl_display_get_registry(display.get());
  wl_keyboard* keyboard = nullptr;
  // A keyboard bit can only have come from a bound seat, so state.seat is not null inside.
  if (read_seat(display.get(), registry, state) &&
      (state.capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0) {
    keyboard = wl_seat_get_keyboard(state.seat);
    wl_keyboard_add_listener(keyboard, &keyboard_listener, &state);
    // The keymap may have arrived before the round trip failed; clearing it keeps failure equal to
    // empty.
    if (!desktop::roundtrip_within(display.get(), kRoundtripTimeoutMs)) state.keymap.clear();
  }
  if (keyboard != nullptr) wl_keyboard_destroy(keyboard);
  if (state.seat != nullptr) wl_seat_destroy(state.seat);
  wl_registry_destroy(registry);
  return state.keymap;
}

}  // namespace tapdeck::mutter
