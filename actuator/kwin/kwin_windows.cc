/*
 * Keeps a live copy of KWin's window list over its own Wayland connection and answers queries from
 * it, preferring the X11 description of a window where Xwayland has one. open binds the window
 * management global; its listeners then fill State with one Entry for each announced window.
 * Events arrive only during a round trip, so read_scene makes one before it copies and stacks the
 * windows. The queries pass their result through a per-process cache of X11 windows, which also
 * decides which ids gtk_frame_extents accepts.
 */
#include "kwin/kwin_windows.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "plasma-window-management-client-protocol.h"
#include "wayland/wayland_roundtrip.h"

namespace tapdeck {
namespace {

using Entry = KwinWindows::Entry;
using State = KwinWindows::State;

// The limit for one round trip, so that a compositor that does not answer cannot block a query for
// good.
constexpr int kRoundtripTimeoutMs = 1000;
// Windows by uuid came with version 13; later events are not needed.
constexpr std::uint32_t kLowestVersion = 13;
// Binding no higher than this keeps KWin from sending events that the listener tables below have
// no slot for.
constexpr std::uint32_t kHighestVersion = 15;

// The listener data of a window is its Entry, as registered in on_window_with_uuid.
KwinWindow& window_of(void* data) {
  return static_cast<Entry*>(data)->window;
}

void on_title(void* data, org_kde_plasma_window*, const char* title) {
  window_of(data).client.title = title ? title : "";
}
// The flags are the whole state and not a change to it, so a missing bit clears the field.
void on_state(void* data, org_kde_plasma_window*, uint32_t flags) {
  window_of(data).active = (flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE) != 0;
  window_of(data).minimized = (flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MINIMIZED) != 0;
}
// The entry stays in the list with this mark, and the queries skip it.
void on_unmapped(void* data, org_kde_plasma_window*) {
  window_of(data).unmapped = true;
}
void on_geometry(void* data, org_kde_plasma_window*, int32_t x, int32_t y, uint32_t width,
                 uint32_t height) {
  atspi::ClientWindow& client = window_of(data).client;
  client.root_x = x;
  client.root_y = y;
  client.width = width;
  client.height = height;
}
void on_pid(void* data, org_kde_plasma_window*, uint32_t pid) {
  window_of(data).client.pid = pid;
}
void ignore_text(void*, org_kde_plasma_window*, const char*) {}
void ignore_texts(void*, org_kde_plasma_window*, const char*, const char*) {}
void ignore_int(void*, org_kde_plasma_window*, int32_t) {}
void ignore(void*, org_kde_plasma_window*) {}
void ignore_parent(void*, org_kde_plasma_window*, org_kde_plasma_window*) {}

// libwayland picks the handler by its position, so the order must be that of the protocol's
// events. Unused events still need a function, because libwayland aborts on a null slot.
const org_kde_plasma_window_listener kWindowListener = {
    on_title,    ignore_text,   on_state,    ignore_int,  ignore_text, on_unmapped,
    ignore,      ignore_parent, on_geometry, ignore,      on_pid,      ignore_text,
    ignore_text, ignore_texts,  ignore_text, ignore_text, ignore_text,
};

void on_show_desktop(void*, org_kde_plasma_window_management*, uint32_t) {}
void on_window(void*, org_kde_plasma_window_management*, uint32_t) {}
void on_stacking_ids(void*, org_kde_plasma_window_management*, wl_array*) {}
void on_stacking(void* data, org_kde_plasma_window_management*, const char* uuids) {
  static_cast<State*>(data)->stacking = uuids ? uuids : "";
}
// A window appeared (or existed when the manager was bound): ask for it.
void on_window_with_uuid(void* data, org_kde_plasma_window_management* manager, uint32_t id,
                         const char* uuid) {
  auto* state = static_cast<State*>(data);
  // The listener keeps a raw pointer to the entry. On the heap its address stays the same while
  // the list grows.
  auto entry = std::make_unique<Entry>();
  entry->window.uuid = uuid ? uuid : "";
  entry->window.client.window = id;
  entry->window.client.window_relative = true;
  entry->proxy = org_kde_plasma_window_management_get_window(manager, id);
  // Added before control returns to the event loop, so no event of the new window is dispatched
  // without a handler.
  org_kde_plasma_window_add_listener(entry->proxy, &kWindowListener, entry.get());
  state->entries.push_back(std::move(entry));
}

const org_kde_plasma_window_management_listener kManagerListener = {
    on_show_desktop, on_window, on_stacking_ids, on_stacking, on_window_with_uuid};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t version) {
  auto* state = static_cast<State*>(data);
  // Takes the first suitable global and ignores a second one, or one too old to announce windows
  // by uuid.
  if (std::strcmp(interface, org_kde_plasma_window_management_interface.name) != 0 ||
      state->manager != nullptr || version < kLowestVersion) {
    return;
  }
  // A client may not bind above the offered version: an offer of 14 binds 14, an offer of 20 binds
  // 15.
  state->manager_version = std::min(version, kHighestVersion);
  state->manager = static_cast<org_kde_plasma_window_management*>(wl_registry_bind(
      registry, name, &org_kde_plasma_window_management_interface, state->manager_version));
  org_kde_plasma_window_management_add_listener(state->manager, &kManagerListener, state);
}
void on_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {on_global, on_global_remove};

// The window objects have no destructor request in the versions bound:
// KWin lets them go with the connection.
void destroy_state(State& state) {
  // The proxies go first, while the entries their listeners point to still exist; the assignment
  // at the end frees those. Callers disconnect the display only afterwards.
  for (const auto& entry : state.entries)
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(entry->proxy));
  if (state.manager) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(state.manager));
  if (state.registry) wl_registry_destroy(state.registry);
  state = State{};
}

}  // namespace

// Returns nullptr when there is no compositor, no timely answer or no suitable window management
// global. `xwayland` may be null; the X11 lookups are then skipped.
std::unique_ptr<KwinWindows> KwinWindows::open(std::unique_ptr<atspi::DesktopWindows> xwayland) {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return nullptr;
  auto state = std::make_unique<State>();
  state->registry = wl_display_get_registry(display);
  wl_registry_add_listener(state->registry, &kRegistryListener, state.get());
  // This round trip delivers the globals, and on_global binds the manager during it. The windows
  // themselves are left to read_scene.
  if (!desktop::roundtrip_within(display, kRoundtripTimeoutMs) || state->manager == nullptr) {
    destroy_state(*state);
    wl_display_disconnect(display);
    return nullptr;
  }
  return std::unique_ptr<KwinWindows>(
      new KwinWindows(display, std::move(state), std::move(xwayland)));
}

KwinWindows::~KwinWindows() {
  destroy_state(*state_);
  wl_display_disconnect(display_);
}

// One round trip brings the news (new windows among them), a second one the
// state of the windows asked for meanwhile.
std::vector<KwinWindow> KwinWindows::read_scene() {
  const std::size_t known = state_->entries.size();
  if (!desktop::roundtrip_within(display_, kRoundtripTimeoutMs)) return {};
  // A changed count means that windows were requested during the first round trip, and their
  // title, geometry and state are still on the way. On a timeout the scene is empty, so callers
  // find no window rather than a stale one.
  if (state_->entries.size() != known &&
      !desktop::roundtrip_within(display_, kRoundtripTimeoutMs)) {
    return {};
  }
  std::vector<KwinWindow> windows;
  for (const auto& entry : state_->entries) windows.push_back(entry->window);
  return stack_windows(std::move(windows), state_->stacking);
}

// Each process is looked up once and the answer kept as long as this object, even an empty one.
// Pid 0 gets an empty list without asking X11.
const std::vector<atspi::ClientWindow>& KwinWindows::x11_windows_of(std::uint32_t pid) {
  auto known = x11_windows_.find(pid);
  if (known != x11_windows_.end()) return known->second;
  std::vector<atspi::ClientWindow> windows;
  if (xwayland_ && pid != 0) windows = xwayland_->clients_of(pid);
  return x11_windows_[pid] = std::move(windows);
}

// The X11 window of the same process titled alike, else its only one.
atspi::ClientWindow KwinWindows::described(const atspi::ClientWindow& window) {
  const std::vector<atspi::ClientWindow>& x11 = x11_windows_of(window.pid);
  for (const atspi::ClientWindow& candidate : x11) {
    if (candidate.title == window.title) return candidate;
  }
  // With several X11 windows and no equal title the choice would be a guess, so KWin's own
  // description is returned, as it is when there are none.
  return x11.size() == 1 ? x11.front() : window;
}

std::optional<atspi::ClientWindow> KwinWindows::client_at(std::int32_t x, std::int32_t y) {
  std::optional<atspi::ClientWindow> found = kwin_window_at(read_scene(), x, y);
  return found ? std::optional(described(*found)) : std::nullopt;
}

std::optional<atspi::ClientWindow> KwinWindows::active_client() {
  std::optional<atspi::ClientWindow> found = kwin_active_window(read_scene());
  return found ? std::optional(described(*found)) : std::nullopt;
}

// X11 windows are returned alone when the process has some; otherwise KWin's windows of that
// process, bottom to top, minimized ones included.
std::vector<atspi::ClientWindow> KwinWindows::clients_of(std::uint32_t pid) {
  if (!x11_windows_of(pid).empty()) return x11_windows_of(pid);
  std::vector<atspi::ClientWindow> found;
  for (const KwinWindow& window : read_scene()) {
    if (window.client.pid == pid && !window.unmapped) found.push_back(window.client);
  }
  return found;
}

// Both come from X11, where there is one (Xwayland).
std::optional<std::string> KwinWindows::root_text_property(const char* name) {
  return xwayland_ ? xwayland_->root_text_property(name) : std::nullopt;
}

// Only ids already in the cache are passed on, so client_at, active_client or clients_of must have
// looked up the window's process before. The cache holds windows only if xwayland_ is set, which
// is why it is used here without a check.
std::optional<atspi::FrameExtents> KwinWindows::gtk_frame_extents(std::uint32_t window) {
  for (const auto& [pid, windows] : x11_windows_) {
    for (const atspi::ClientWindow& x11 : windows) {
      if (x11.window == window) return xwayland_->gtk_frame_extents(window);
    }
  }
  return std::nullopt;
}

}  // namespace tapdeck
