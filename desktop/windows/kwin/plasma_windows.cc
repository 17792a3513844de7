#include "windows/kwin/plasma_windows.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "plasma-window-management-client-protocol.h"
#include "wayland/wayland_roundtrip.h"
#include "windows/socket_peer.h"

namespace desktop {
namespace {

// Version 6 is the first with the geometry event, 8 the first with the
// process and the virtual desktops a window entered and left, 12 and 13
// name windows by uuid in the stacking order; 16 is what KWin 5.27 offers
// and the last one the protocol file describes.
constexpr std::uint32_t kLowestVersion = 8;
constexpr std::uint32_t kHighestVersion = 16;

using Window = PlasmaWindows::Window;

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t version) {
  static_cast<PlasmaWindows*>(data)->note_global(registry, name, interface, version);
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {on_global, on_global_remove};

void on_show_desktop_changed(void*, org_kde_plasma_window_management*, uint32_t) {}

void on_window(void* data, org_kde_plasma_window_management*, uint32_t id) {
  static_cast<PlasmaWindows*>(data)->note_announced(id, nullptr);
}

void ignore_stacking(void*, org_kde_plasma_window_management*, wl_array*) {}

void on_stacking_uuids(void* data, org_kde_plasma_window_management*, const char* uuids) {
  static_cast<PlasmaWindows*>(data)->note_stacking(uuids);
}

void on_window_with_uuid(void* data, org_kde_plasma_window_management*, uint32_t id,
                         const char* uuid) {
  static_cast<PlasmaWindows*>(data)->note_announced(id, uuid);
}

const org_kde_plasma_window_management_listener kManagerListener = {
    .show_desktop_changed = on_show_desktop_changed,
    .window = on_window,
    .stacking_order_changed = ignore_stacking,
    .stacking_order_uuid_changed = on_stacking_uuids,
    .window_with_uuid = on_window_with_uuid,
};

PlasmaWindowFacts& facts_of(void* data) {
  return static_cast<Window*>(data)->facts;
}

void on_title(void* data, org_kde_plasma_window*, const char* title) {
  facts_of(data).title = title ? title : "";
}

void on_app_id(void* data, org_kde_plasma_window*, const char* app_id) {
  facts_of(data).app_id = app_id ? app_id : "";
}

void on_state(void* data, org_kde_plasma_window*, uint32_t flags) {
  facts_of(data).state = flags;
}

void on_unmapped(void* data, org_kde_plasma_window*) {
  facts_of(data).unmapped = true;
}

void on_geometry(void* data, org_kde_plasma_window*, int32_t x, int32_t y, uint32_t width,
                 uint32_t height) {
  facts_of(data).geometry =
      ScreenRect{x, y, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

void on_pid(void* data, org_kde_plasma_window*, uint32_t pid) {
  facts_of(data).pid = pid;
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
void ignore_menu(void*, org_kde_plasma_window*, const char*, const char*) {}

// initial_state is ignored: the round trip after binding waits for it anyway.
const org_kde_plasma_window_listener kWindowListener = {
    .title_changed = on_title,
    .app_id_changed = on_app_id,
    .state_changed = on_state,
    .virtual_desktop_changed = ignore_desktop,
    .themed_icon_name_changed = ignore_string,
    .unmapped = on_unmapped,
    .initial_state = ignore_event,
    .parent_window = ignore_parent,
    .geometry = on_geometry,
    .icon_changed = ignore_event,
    .pid_changed = on_pid,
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
  if (!roundtrip() || manager_ == nullptr) {
    disconnect();
    return false;
  }
  org_kde_plasma_window_management_add_listener(manager_, &kManagerListener, this);
  // KWin announces every existing window and desktop on binding: take those
  // announcements now, before a followed id could mistake one for a new
  // window. The desktops' states come with the next round trip, the one
  // that binding a window takes.
  if (!roundtrip()) {
    disconnect();
    return false;
  }
  // Without the peer's process, every connection counts as another run.
  run_ = socket_peer_run(wl_display_get_fd(display_));
  if (run_.empty()) run_ = "connection " + std::to_string(++connections_);
  just_connected_ = true;
  return true;
}

void PlasmaWindows::note_global(wl_registry* registry, std::uint32_t name, const char* interface,
                                std::uint32_t version) {
  if (std::strcmp(interface, "org_kde_plasma_virtual_desktop_management") == 0) {
    desktops_.bind(registry, name);
    return;
  }
  if (manager_ != nullptr || version < kLowestVersion ||
      std::strcmp(interface, org_kde_plasma_window_management_interface.name) != 0) {
    return;
  }
  manager_ = static_cast<org_kde_plasma_window_management*>(
      wl_registry_bind(registry, name, &org_kde_plasma_window_management_interface,
                       std::min(version, kHighestVersion)));
}

void PlasmaWindows::disconnect() {
  for (const auto& [id, window] : windows_) org_kde_plasma_window_destroy(window->proxy);
  windows_.clear();
  announced_.clear();
  stacking_.clear();
  run_.clear();
  desktops_.release();
  // The manager has no destructor request.
  if (manager_ != nullptr) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager_));
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  if (display_ != nullptr) wl_display_disconnect(display_);
  manager_ = nullptr;
  registry_ = nullptr;
  display_ = nullptr;
  just_connected_ = false;
}

bool PlasmaWindows::roundtrip() {
  return roundtrip_within(display_, kCompositorAnswerMilliseconds);
}

void PlasmaWindows::note_announced(std::uint32_t id, const char* uuid) {
  auto bound = windows_.find(id);
  if (bound != windows_.end()) {
    bound->second->announced_again = true;
    if (uuid != nullptr) bound->second->facts.uuid = uuid;
    return;
  }
  // A version that sends both events may send the one without the uuid last.
  if (uuid != nullptr || !announced_.count(id)) announced_[id] = uuid ? uuid : "";
}

// KWin answers an id that names no window with an unmapped event at once, so
// after the next round trip the facts say either what the window is or that
// it is not there.
void PlasmaWindows::bind_window(std::uint32_t id) {
  std::unique_ptr<Window>& window = windows_[id];
  std::string uuid;
  if (window) {
    uuid = window->facts.uuid;
    org_kde_plasma_window_destroy(window->proxy);
  }
  if (auto named = announced_.find(id); named != announced_.end()) {
    uuid = named->second;
    announced_.erase(named);
  }
  window = std::make_unique<Window>();
  window->facts.id = id;
  window->facts.uuid = uuid;
  window->proxy = org_kde_plasma_window_management_get_window(manager_, id);
  org_kde_plasma_window_add_listener(window->proxy, &kWindowListener, window.get());
}

const PlasmaWindowFacts* PlasmaWindows::follow(std::uint32_t id) {
  if (display_ == nullptr) return nullptr;
  just_connected_ = false;
  auto bound = windows_.find(id);
  bool alive = true;
  if (bound != windows_.end() && !bound->second->announced_again) {
    alive = dispatch_arrivals(display_, 0);
  } else {
    bind_window(id);
    alive = roundtrip();
  }
  // A window that appeared under the id after it was bound is a new window object.
  if (alive && windows_[id]->announced_again) {
    bind_window(id);
    alive = roundtrip();
  }
  if (!alive) {
    disconnect();
    return nullptr;
  }
  return &windows_[id]->facts;
}

// Binds what was announced since the last time, and windows that were
// closed and announced again. False when KWin does not answer.
bool PlasmaWindows::bind_announced() {
  std::vector<std::uint32_t> ids;
  for (const auto& [id, uuid] : announced_) ids.push_back(id);
  for (const auto& [id, window] : windows_) {
    if (window->announced_again) ids.push_back(id);
  }
  for (std::uint32_t id : ids) bind_window(id);
  return ids.empty() || roundtrip();
}

const std::string* PlasmaWindows::uuid_of(std::uint32_t id) const {
  auto bound = windows_.find(id);
  return bound == windows_.end() ? nullptr : &bound->second->facts.uuid;
}

std::optional<std::vector<PlasmaWindowFacts>> PlasmaWindows::list() {
  if (display_ == nullptr) return std::nullopt;
  // One round trip brings the news (new windows among them), a second one
  // the state of the windows asked for meanwhile.
  const bool alive = (just_connected_ || roundtrip()) && bind_announced();
  just_connected_ = false;
  if (!alive) {
    disconnect();
    return std::nullopt;
  }
  std::vector<PlasmaWindowFacts> found;
  for (auto it = windows_.begin(); it != windows_.end();) {
    if (it->second->facts.unmapped) {
      org_kde_plasma_window_destroy(it->second->proxy);
      it = windows_.erase(it);
      continue;
    }
    found.push_back(it->second->facts);
    ++it;
  }
  return found;
}

}  // namespace desktop
