/*
 * Asks the Wayland compositor whether it announces org_kde_plasma_window_management: the registry
 * listener sets a flag in the caller's frame as globals are reported, and a failed connection
 * counts as no.
 */
#include <wayland-client.h>

#include <cstring>
#include <memory>

#include "session/tracker_session.h"
#include "wayland/wayland_roundtrip.h"

namespace paneprobe {
namespace {

constexpr int kProbeMilliseconds = 500;

void note_global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  if (std::strcmp(interface, "org_kde_plasma_window_management") == 0) {
    *static_cast<bool*>(data) = true;
  }
}

void forget_global(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {note_global, forget_global};

struct DisplayCloser {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};

}  // namespace

bool offers_plasma_windows() {
  std::unique_ptr<wl_display, DisplayCloser> display(wl_display_connect(nullptr));
  if (!display) return false;
  bool offered = false;
  wl_registry* registry = wl_display_get_registry(display.get());
  wl_registry_add_listener(registry, &kRegistryListener, &offered);
  desktop::roundtrip_within(display.get(), kProbeMilliseconds);
  // The registry goes before the display it belongs to, which the unique_ptr disconnects on
  // return; after that nothing can write through the listener's pointer to offered.
  wl_registry_destroy(registry);
  return offered;
}

}  // namespace paneprobe
