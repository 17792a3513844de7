// The Xwayland scene, as the desktop layer reads the X server's stacking.

#include "windows/x11/x11_stacking.h"
#include "xwayland/xwayland_scene.h"

namespace tapdeck {

std::optional<XwaylandScene> read_xwayland_scene() {
  std::optional<desktop::X11Stacking> stacking = desktop::read_x11_stacking();
  if (!stacking) return std::nullopt;
  XwaylandScene scene;
  scene.has_active = stacking->has_active;
  for (const desktop::X11TopLevel& top : stacking->bottom_to_top) {
    scene.bottom_to_top.push_back(XTopLevel{top.rect.x, top.rect.y, top.rect.width, top.rect.height,
                                            top.viewable, top.override_redirect, top.holds_active});
  }
  return scene;
}

}  // namespace tapdeck
