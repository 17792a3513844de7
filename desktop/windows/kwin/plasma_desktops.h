#pragma once

// Which of KWin's virtual desktops are current, through
// org_kde_plasma_virtual_desktop_management: KWin announces each desktop on
// binding and when it is created, and tells each desktop object when it is
// activated and deactivated.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct wl_registry;
struct org_kde_plasma_virtual_desktop_management;
struct org_kde_plasma_virtual_desktop;

namespace desktop {

class PlasmaDesktops {
 public:
  PlasmaDesktops() = default;
  ~PlasmaDesktops() { release(); }
  PlasmaDesktops(const PlasmaDesktops&) = delete;
  PlasmaDesktops& operator=(const PlasmaDesktops&) = delete;

  void bind(wl_registry* registry, std::uint32_t name);
  void release();
  // The ids of the current desktops; empty when KWin told none (or does not
  // offer the protocol), which the rules read as "unknown".
  std::vector<std::string> current() const;

  // Called from the protocol's listeners.
  void add_desktop(const char* id);
  void remove_desktop(const char* id);

  struct Desktop {
    std::string id;
    org_kde_plasma_virtual_desktop* proxy = nullptr;
    bool active = false;
  };

 private:
  org_kde_plasma_virtual_desktop_management* manager_ = nullptr;
  std::vector<std::unique_ptr<Desktop>> desktops_;
};

}  // namespace desktop
