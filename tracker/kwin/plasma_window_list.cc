// Prints KWin's windows as lines "<internal id> <title>", the numbers
// paneprobe takes for native windows, and exits. A test helper: like
// paneprobe it needs a .desktop file that lets it bind
// org_kde_plasma_window_management.

#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kwin/plasma_windows.h"
#include "plasma-window-management-client-protocol.h"
#include "wayland/wayland_roundtrip.h"

namespace {

// Shared by all the listeners as their data pointer, so it must outlive every round trip; main
// keeps it on its stack. title belongs to the one window being asked about and is reused for the
// next.
struct Listing {
  org_kde_plasma_window_management* manager = nullptr;
  std::vector<std::uint32_t> ids;
  std::string title;
};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  // If the compositor does not offer this interface, manager stays null and main exits with 1.
  if (std::strcmp(interface, org_kde_plasma_window_management_interface.name) != 0) return;
  static_cast<Listing*>(data)->manager = static_cast<org_kde_plasma_window_management*>(
      wl_registry_bind(registry, name, &org_kde_plasma_window_management_interface, 6));
}

void on_window(void* data, org_kde_plasma_window_management*, uint32_t id) {
  static_cast<Listing*>(data)->ids.push_back(id);
}

void on_window_with_uuid(void* data, org_kde_plasma_window_management* manager, uint32_t id,
                         const char*) {
  // Both forms of the announcement feed the same list; the uuid is not needed, since lines are
  // printed by number.
  on_window(data, manager, id);
}

void on_title(void* data, org_kde_plasma_window*, const char* title) {
  // Copied into the string, because libwayland's argument is valid only during the callback.
  static_cast<Listing*>(data)->title = title;
}

const wl_registry_listener kRegistryListener = {on_global, [](void*, wl_registry*, uint32_t) {}};
const org_kde_plasma_window_management_listener kManagerListener = {
    [](void*, org_kde_plasma_window_management*, uint32_t) {}, on_window,
    [](void*, org_kde_plasma_window_management*, wl_array*) {},
    [](void*, org_kde_plasma_window_management*, const char*) {}, on_window_with_uuid};

// Only the title matters; every other event is read and dropped.
org_kde_plasma_window_listener title_listener() {
  // Starts with every slot null. libwayland aborts the program when an event arrives for a null
  // slot, so even the ignored events need an empty handler.
  org_kde_plasma_window_listener listener{};
  listener.title_changed = on_title;
  listener.app_id_changed = [](void*, org_kde_plasma_window*, const char*) {};
  listener.state_changed = [](void*, org_kde_plasma_window*, uint32_t) {};
  listener.virtual_desktop_changed = [](void*, org_kde_plasma_window*, int32_t) {};
  listener.themed_icon_name_changed = [](void*, org_kde_plasma_window*, const char*) {};
  listener.unmapped = [](void*, org_kde_plasma_window*) {};
  listener.initial_state = [](void*, org_kde_plasma_window*) {};
  listener.parent_window = [](void*, org_kde_plasma_window*, org_kde_plasma_window*) {};
  listener.geometry = [](void*, org_kde_plasma_window*, int32_t, int32_t, uint32_t, uint32_t) {};
  listener.icon_changed = [](void*, org_kde_plasma_window*) {};
  listener.pid_changed = [](void*, org_kde_plasma_window*, uint32_t) {};
  listener.virtual_desktop_entered = [](void*, org_kde_plasma_window*, const char*) {};
  listener.virtual_desktop_left = [](void*, org_kde_plasma_window*, const char*) {};
  listener.application_menu = [](void*, org_kde_plasma_window*, const char*, const char*) {};
  listener.activity_entered = [](void*, org_kde_plasma_window*, const char*) {};
  listener.activity_left = [](void*, org_kde_plasma_window*, const char*) {};
  listener.resource_name_changed = [](void*, org_kde_plasma_window*, const char*) {};
  return listener;
}

bool print_window(wl_display* display, Listing& listing, std::uint32_t id) {
  // libwayland keeps the pointer to the listener rather than a copy, so it has to outlive the
  // call.
  static const org_kde_plasma_window_listener kWindowListener = title_listener();
  // Without this, a window that sends no title would be printed with the previous one's.
  listing.title.clear();
  org_kde_plasma_window* window = org_kde_plasma_window_management_get_window(listing.manager, id);
  org_kde_plasma_window_add_listener(window, &kWindowListener, &listing);
  // KWin handles requests in order, so the events it sends on get_window arrive before the round
  // trip ends.
  bool answered = desktop::roundtrip_within(display, paneprobe::kCompositorAnswerMilliseconds);
  // Destroyed before the next window is asked, so a late title change cannot land in that window's
  // line.
  org_kde_plasma_window_destroy(window);
  if (answered) std::printf("%u %s\n", id, listing.title.c_str());
  return answered;
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return 1;
  Listing listing;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &listing);
  // The registry's globals arrive during this round trip; before it, manager is null even when the
  // interface exists.
  bool ok = desktop::roundtrip_within(display, paneprobe::kCompositorAnswerMilliseconds) &&
            listing.manager != nullptr;
  if (ok) {
    // Added before the next round trip, which dispatches the window announcements into ids.
    org_kde_plasma_window_management_add_listener(listing.manager, &kManagerListener, &listing);
    ok = desktop::roundtrip_within(display, paneprobe::kCompositorAnswerMilliseconds);
  }
  // Walks by index because print_window dispatches events, and a window opened meanwhile appends
  // to ids and may move its storage. Such a window is listed too, as the size is read anew each
  // turn. The first unanswered round trip ends the loop.
  for (std::size_t i = 0; ok && i < listing.ids.size(); ++i)
    ok = print_window(display, listing, listing.ids[i]);
  // Proxies go before the display they belong to; disconnecting first would leave them pointing at
  // a freed connection.
  if (listing.manager != nullptr) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(listing.manager));
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  // A failure partway gives 1 although some lines may already be printed, so a caller should check
  // the status before using the list.
  return ok ? 0 : 1;
}
