#include "kwin/plasma_windows.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "plasma-window-management-client-protocol.h"
#include "wayland/wayland_roundtrip.h"

namespace paneprobe {
namespace {

// Version 6 is the first with the geometry event, 8 the first with the
// virtual desktops a window entered and left; later versions only add events
// paneprobe does not read.
constexpr std::uint32_t kManagerVersion = 8;

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t version) {
  static_cast<PlasmaWindows*>(data)->note_global(registry, name, interface, version);
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {on_global, on_global_remove};

void on_show_desktop_changed(void*, org_kde_plasma_window_management*, uint32_t) {}

void on_window(void* data, org_kde_plasma_window_management*, uint32_t id) {
  static_cast<PlasmaWindows*>(data)->note_announced(id);
}

void ignore_stacking(void*, org_kde_plasma_window_management*, wl_array*) {}
void ignore_stacking_uuids(void*, org_kde_plasma_window_management*, const char*) {}

void on_window_with_uuid(void* data, org_kde_plasma_window_management* manager, uint32_t id,
                         const char*) {
  on_window(data, manager, id);
}

const org_kde_plasma_window_management_listener kManagerListener = {
    .show_desktop_changed = on_show_desktop_changed,
    .window = on_window,
    .stacking_order_changed = ignore_stacking,
    .stacking_order_uuid_changed = ignore_stacking_uuids,
    .window_with_uuid = on_window_with_uuid,
};

PlasmaWindowFacts& facts_of(void* data) {
  return static_cast<PlasmaWindows*>(data)->followed_facts();
}

void on_state(void* data, org_kde_plasma_window*, uint32_t flags) {
  facts_of(data).state = flags;
}

void on_unmapped(void* data, org_kde_plasma_window*) {
  facts_of(data).unmapped = true;
}

void on_geometry(void* data, org_kde_plasma_window*, int32_t x, int32_t y, uint32_t width,
                 uint32_t height) {
  facts_of(data).geometry = WindowBounds{static_cast<double>(x), static_cast<double>(y),
                                         static_cast<double>(width), static_cast<double>(height)};
}

void on_desktop_entered(void* data, org_kde_plasma_window*, const char* id) {
  facts_of(data).desktops.emplace_back(id);
}

void on_desktop_left(void* data, org_kde_plasma_window*, const char* id) {
  std::vector<std::string>& desktops = facts_of(data).desktops;
  desktops.erase(std::remove(desktops.begin(), desktops.end(), id), desktops.end());
}

void ignore_string(void*, org_kde_plasma_window*, const char*) {}
void ignore_desktop(void*, org_kde_plasma_window*, int32_t) {}
void ignore_event(void*, org_kde_plasma_window*) {}
void ignore_parent(void*, org_kde_plasma_window*, org_kde_plasma_window*) {}
void ignore_pid(void*, org_kde_plasma_window*, uint32_t) {}
void ignore_menu(void*, org_kde_plasma_window*, const char*, const char*) {}

// initial_state is ignored: the round trip after binding waits for it anyway.
const org_kde_plasma_window_listener kWindowListener = {
    .title_changed = ignore_string,
    .app_id_changed = ignore_string,
    .state_changed = on_state,
    .virtual_desktop_changed = ignore_desktop,
    .themed_icon_name_changed = ignore_string,
    .unmapped = on_unmapped,
    .initial_state = ignore_event,
    .parent_window = ignore_parent,
    .geometry = on_geometry,
    .icon_changed = ignore_event,
    .pid_changed = ignore_pid,
    .virtual_desktop_entered = on_desktop_entered,
    .virtual_desktop_left = on_desktop_left,
    .application_menu = ignore_menu,
    .activity_entered = ignore_string,
    .activity_left = ignore_string,
    .resource_name_changed = ignore_string,
};

}  // namespace

bool PlasmaWindows::connect() {
  display_ = wl_display_connect(nullptr);
  if (display_ == nullptr) return false;
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  if (!desktop::roundtrip_within(display_, kCompositorAnswerMilliseconds) || manager_ == nullptr) {
    disconnect();
    return false;
  }
  org_kde_plasma_window_management_add_listener(manager_, &kManagerListener, this);
  // KWin announces every existing window and desktop on binding: take those
  // announcements now, before a followed id could mistake one for a new
  // window; one more round trip brings the desktops' states.
  if (!desktop::roundtrip_within(display_, kCompositorAnswerMilliseconds) ||
      !desktop::roundtrip_within(display_, kCompositorAnswerMilliseconds)) {
    disconnect();
    return false;
  }
  return true;
}

void PlasmaWindows::note_global(wl_registry* registry, std::uint32_t name, const char* interface,
                                std::uint32_t version) {
  if (std::strcmp(interface, "org_kde_plasma_virtual_desktop_management") == 0) {
    desktops_.bind(registry, name);
    return;
  }
  if (manager_ != nullptr || version < kManagerVersion ||
      std::strcmp(interface, org_kde_plasma_window_management_interface.name) != 0) {
    return;
  }
  manager_ = static_cast<org_kde_plasma_window_management*>(wl_registry_bind(
      registry, name, &org_kde_plasma_window_management_interface, kManagerVersion));
}

void PlasmaWindows::disconnect() {
  release_window();
  followed_id_.reset();
  desktops_.release();
  // The manager has no destructor request at the bound version.
  if (manager_ != nullptr) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager_));
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  if (display_ != nullptr) wl_display_disconnect(display_);
  manager_ = nullptr;
  registry_ = nullptr;
  display_ = nullptr;
}

void PlasmaWindows::release_window() {
  if (window_ != nullptr) org_kde_plasma_window_destroy(window_);
  window_ = nullptr;
  facts_ = PlasmaWindowFacts{};
  announced_again_ = false;
}

void PlasmaWindows::note_announced(std::uint32_t id) {
  if (followed_id_ == id) announced_again_ = true;
}

// KWin answers an id that names no window with an unmapped event at once, so
// after the round trip the facts say either what the window is or that it is
// not there.
bool PlasmaWindows::bind_window(std::uint32_t id) {
  release_window();
  followed_id_ = id;
  window_ = org_kde_plasma_window_management_get_window(manager_, id);
  org_kde_plasma_window_add_listener(window_, &kWindowListener, this);
  return desktop::roundtrip_within(display_, kCompositorAnswerMilliseconds);
}

std::optional<WindowDescription> PlasmaWindows::describe(std::uint32_t id) {
  if (display_ == nullptr) return std::nullopt;
  bool alive = followed_id_ == id ? desktop::dispatch_arrivals(display_, 0) : bind_window(id);
  // A window that appeared under the id after it was bound is a new window object.
  if (alive && announced_again_) alive = bind_window(id);
  if (!alive) {
    disconnect();
    return std::nullopt;
  }
  return describe_plasma_window(facts_, desktops_.current());
}

}  // namespace paneprobe
