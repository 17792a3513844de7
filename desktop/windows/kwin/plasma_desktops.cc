/*
 * Keeps a list of KWin's virtual desktops with an active flag for each, driven by Wayland events.
 * bind attaches the manager's listener, whose events add and erase entries; each entry has a
 * listener of its own that sets its flag. current() only reads what has been dispatched so far, so
 * it stays empty until the events following bind have been handled.
 */
#include "windows/kwin/plasma_desktops.h"

#include <wayland-client.h>

#include <algorithm>

#include "plasma-virtual-desktop-client-protocol.h"

namespace desktop {
namespace {

using Desktop = PlasmaDesktops::Desktop;

void on_created(void* data, org_kde_plasma_virtual_desktop_management*, const char* id, uint32_t) {
  static_cast<PlasmaDesktops*>(data)->add_desktop(id);
}

void on_removed(void* data, org_kde_plasma_virtual_desktop_management*, const char* id) {
  static_cast<PlasmaDesktops*>(data)->remove_desktop(id);
}

void ignore_done(void*, org_kde_plasma_virtual_desktop_management*) {}
void ignore_rows(void*, org_kde_plasma_virtual_desktop_management*, uint32_t) {}

// Unused events get empty handlers because libwayland aborts when an event arrives for a null
// listener entry.
const org_kde_plasma_virtual_desktop_management_listener kManagerListener = {
    .desktop_created = on_created,
    .desktop_removed = on_removed,
    .done = ignore_done,
    .rows = ignore_rows,
};

void ignore_text(void*, org_kde_plasma_virtual_desktop*, const char*) {}
void ignore_event(void*, org_kde_plasma_virtual_desktop*) {}

void on_activated(void* data, org_kde_plasma_virtual_desktop*) {
  static_cast<Desktop*>(data)->active = true;
}

void on_deactivated(void* data, org_kde_plasma_virtual_desktop*) {
  static_cast<Desktop*>(data)->active = false;
}

const org_kde_plasma_virtual_desktop_listener kDesktopListener = {
    .desktop_id = ignore_text,
    .name = ignore_text,
    .activated = on_activated,
    .deactivated = on_deactivated,
    .done = ignore_event,
    .removed = ignore_event,  // desktop_removed on the manager says it too
};

}  // namespace

void PlasmaDesktops::bind(wl_registry* registry, std::uint32_t name) {
  // A manager already bound is kept until release(), so its desktops are not listed twice.
  if (manager_ != nullptr) return;
  manager_ = static_cast<org_kde_plasma_virtual_desktop_management*>(
      wl_registry_bind(registry, name, &org_kde_plasma_virtual_desktop_management_interface, 1));
  // The callbacks get this raw pointer back as `data`, so the object must stay at its address
  // while bound.
  org_kde_plasma_virtual_desktop_management_add_listener(manager_, &kManagerListener, this);
}

void PlasmaDesktops::release() {
  // These proxies have to be destroyed while the wl_display is still connected. Clearing the list
  // and the pointer makes a second release, such as the destructor's, do nothing, and lets bind
  // attach again.
  for (const auto& desktop : desktops_) org_kde_plasma_virtual_desktop_destroy(desktop->proxy);
  desktops_.clear();
  if (manager_ != nullptr) org_kde_plasma_virtual_desktop_management_destroy(manager_);
  manager_ = nullptr;
}

void PlasmaDesktops::add_desktop(const char* id) {
  auto desktop = std::make_unique<Desktop>();
  desktop->id = id;
  desktop->proxy = org_kde_plasma_virtual_desktop_management_get_virtual_desktop(manager_, id);
  // The listener holds the Desktop's address. The vector stores unique_ptrs so that its growth
  // moves the pointers and not the Desktops.
  org_kde_plasma_virtual_desktop_add_listener(desktop->proxy, &kDesktopListener, desktop.get());
  desktops_.push_back(std::move(desktop));
}

void PlasmaDesktops::remove_desktop(const char* id) {
  auto gone = std::find_if(desktops_.begin(), desktops_.end(),
                           [id](const auto& desktop) { return desktop->id == id; });
  if (gone == desktops_.end()) return;
  // The proxy goes before its Desktop is freed, so no later event is delivered to the freed entry.
  org_kde_plasma_virtual_desktop_destroy((*gone)->proxy);
  desktops_.erase(gone);
}

std::vector<std::string> PlasmaDesktops::current() const {
  std::vector<std::string> ids;
  for (const auto& desktop : desktops_) {
    if (desktop->active) ids.push_back(desktop->id);
  }
  return ids;
}

}  // namespace desktop
