// Whether another window lies over an element: AT-SPI reports a toolbar
// button SHOWING while an open menu covers it, so the desktop's stacking
// tells, at the one point where a click would land.

#include <atspi/atspi-constants.h>

#include <cmath>

#include "atspi/tree/node.h"
#include "atspi/windows/desktop.h"

namespace tapdeck::atspi {
namespace {

constexpr int kMaxAncestors = 256;

std::optional<std::int32_t> root_pixel(double value) {
  if (!std::isfinite(value) || value < -32768 || value > 32767) return std::nullopt;
  return static_cast<std::int32_t>(std::floor(value));
}

// Roles of what a toolkit shows in a window of its own while the element it
// hangs from stays in the window's tree (GTK 3 menus and combo box lists,
// Qt's drop-downs, GTK 4 popovers, tooltips).
bool is_popup_role(std::uint32_t role) {
  switch (role) {
    case ATSPI_ROLE_MENU:
    case ATSPI_ROLE_POPUP_MENU:
    case ATSPI_ROLE_COMBO_BOX:
    case ATSPI_ROLE_TOOL_TIP:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_DIALOG:
      return true;
    default:
      return false;
  }
}

// Whether the element, or one of its ancestors below its top-level window,
// is such a popup.
bool in_popup(AtspiApp& app, NodeData& node) {
  NodeData* current = &node;
  for (int step = 0; step < kMaxAncestors && current->path != kRootPath; ++step) {
    const std::optional<std::string> parent = read_parent(app, *current);
    if (parent == kRootPath) return false;  // the top-level window itself
    if (is_popup_role(read_role(app, *current).value_or(ATSPI_ROLE_INVALID))) return true;
    if (!parent || parent->empty()) return false;
    current = &app.node(*parent);
  }
  return false;
}

}  // namespace

// The window system's window that `node` is shown in. LibreOffice breaks
// the parent chain of some elements (a parent outside the application): an
// application with a single window shows them there.
std::optional<std::uint32_t> AtspiDesktop::shown_window_of(AtspiApp& app, NodeData& node) {
  if (const std::optional<std::string> window = top_level_of(app, node)) {
    window_mapping(app, *window);
    const auto shown = shown_in_.find(std::make_pair(&app, *window));
    if (shown != shown_in_.end()) return shown->second;
    return std::nullopt;
  }
  const std::vector<ClientWindow> clients = windows_->clients_of(app.pid());
  if (clients.size() != 1) return std::nullopt;
  return clients.front().window;
}

bool AtspiDesktop::covered_at(AtspiApp& app, NodeData& node, double x, double y) {
  const std::optional<std::int32_t> px = root_pixel(x);
  const std::optional<std::int32_t> py = root_pixel(y);
  if (!windows_ || !px || !py) return false;
  const std::optional<std::uint32_t> shown = shown_window_of(app, node);
  if (!shown) return false;
  const std::optional<ClientWindow> top = windows_->client_at(*px, *py);
  if (!top || top->window == *shown) return false;
  // Another application's window, or another of this one's: covered, unless
  // the element is in a popup, which is a window of its own.
  return top->pid != app.pid() || !in_popup(app, node);
}

}  // namespace tapdeck::atspi
