/*
 * Answers questions about one element by reading the tree on demand and keeping what was read. An
 * accessor passes its read to a Field, which runs it only while it holds no value, so a nullopt
 * result means the next call reads again. The accessors do not look at the epoch themselves: a
 * caller has to run forget_if_stale() first to drop outdated values. That call also empties what
 * earlier returned references refer to.
 */
#include "atspi/element_record.h"

#include <atspi/atspi-constants.h>

#include <utility>

#include "atspi/tree/node.h"
#include "atspi/tree/roles.h"

namespace tapdeck::atspi {

// The epoch is read through node.app at once, so the reference must point to an application.
ElementRecord::ElementRecord(AtspiDesktop& desktop, NodeRef node)
    : desktop_(desktop), node_(node), epoch_(node.app->epoch()) {}

void ElementRecord::forget_if_stale() {
  if (node_.app->epoch() == epoch_) return;
  epoch_ = node_.app->epoch();
  fields_ = Fields{};
}

const std::optional<std::string>& ElementRecord::role() {
  return fields_.role.get([this] { return read_role(); });
}

std::optional<std::string> ElementRecord::read_role() {
  AtspiApp& app = *node_.app;
  NodeData& node = *node_.node;
  // The atspi:: prefix is needed because the member function of the same name hides the free one.
  const std::optional<std::uint32_t> role = atspi::read_role(app, node);
  if (!role) return std::nullopt;
  // Top level means a direct child of the root. The root itself is ruled out first, and a parent
  // that could not be read counts as not top level.
  const bool top_level =
      node.path != kRootPath && atspi::read_parent(app, node) == std::string(kRootPath);
  // Only text needs its states: they tell a one-line entry from a text view.
  const StateBits states = *role == ATSPI_ROLE_TEXT ? read_states(app, node).value_or(0) : 0;
  return std::string(ax_role_for(*role, states, top_level));
}

const std::optional<std::string>& ElementRecord::subrole() {
  return fields_.subrole.get([this]() -> std::optional<std::string> {
    const std::optional<std::uint32_t> role = atspi::read_role(*node_.app, *node_.node);
    // An empty subrole becomes nullopt, which Field does not keep, so elements without one come
    // back here on each call.
    if (!role || ax_subrole_for(*role).empty()) return std::nullopt;
    return std::string(ax_subrole_for(*role));
  });
}

const std::optional<std::string>& ElementRecord::title() {
  return fields_.title.get([this] { return read_title(); });
}

std::optional<std::string> ElementRecord::read_title() {
  std::optional<std::string> title = read_name(*node_.app, *node_.node);
  if (title && node_.app->names_unnamed_by_class() && is_class_name_placeholder(*title)) {
    // The name is emptied, not reset: an empty title is a finished read that Field keeps, while
    // nullopt would be read again.
    title->clear();
  }
  return title;
}

const std::optional<std::string>& ElementRecord::description() {
  return fields_.description.get([this] { return read_description(*node_.app, *node_.node); });
}

const std::optional<std::string>& ElementRecord::value_text() {
  return fields_.value_text.get([this] { return read_editable_text(*node_.app, *node_.node); });
}

const std::optional<std::string>& ElementRecord::placeholder() {
  return fields_.placeholder.get([this] { return read_placeholder(*node_.app, *node_.node); });
}

const std::optional<Rect>& ElementRecord::frame() {
  return fields_.frame.get([this] { return read_frame(); });
}

// Extents of an element not placed on screen read as no frame at all.
std::optional<Rect> ElementRecord::read_frame() {
  AtspiApp& app = *node_.app;
  const std::optional<Extents> extents = read_extents(app, *node_.node);
  // One unplaced coordinate is enough to drop the frame, and this has to come before the mapping,
  // which would turn the marker into an ordinary position.
  if (!extents || extents->x == kNotPlaced || extents->y == kNotPlaced) return std::nullopt;
  const std::optional<WindowMapping> mapping = desktop_.mapping_of(app, *node_.node);
  if (!mapping) return std::nullopt;
  // The position goes through the window mapping, while the size is only scaled: at scale 2, 100
  // by 30 becomes 200 by 60.
  return Rect{Point{mapping->device_x(extents->x), mapping->device_y(extents->y)},
              Size{extents->width * mapping->scale, extents->height * mapping->scale}};
}

const std::optional<bool>& ElementRecord::hidden() {
  return fields_.hidden.get([this]() -> std::optional<bool> {
    const std::optional<bool> on_screen = read_on_screen(*node_.app, *node_.node);
    // An unknown answer stays unknown and is not inverted into hidden or visible.
    if (!on_screen) return std::nullopt;
    return !*on_screen;
  });
}

// Turns a path into a reference within the same application; a missing or empty path gives an
// empty one. NodeRef stores the address of the node, so it depends on the application keeping that
// node in place.
NodeRef ElementRecord::at(const std::optional<std::string>& path) const {
  if (!path || path->empty()) return {};
  return NodeRef{node_.app, &node_.app->node(*path)};
}

std::optional<std::vector<NodeRef>> ElementRecord::at_all(
    const std::vector<std::string>* paths) const {
  // Null stands for a failed read and gives nullopt, which will be tried again. An empty list
  // gives an empty vector, which is kept.
  if (paths == nullptr) return std::nullopt;
  std::vector<NodeRef> nodes;
  nodes.reserve(paths->size());
  for (const std::string& path : *paths) {
    nodes.push_back(NodeRef{node_.app, &node_.app->node(path)});
  }
  return nodes;
}

// An empty or failed read leaves the field unread: both read as no element.
NodeRef ElementRecord::parent() {
  const auto& parent = fields_.parent.get([this]() -> std::optional<NodeRef> {
    NodeRef found = at(read_parent(*node_.app, *node_.node));
    return found ? std::optional<NodeRef>(found) : std::nullopt;
  });
  return parent.value_or(NodeRef{});
}

NodeRef ElementRecord::window() {
  const auto& window = fields_.window.get([this]() -> std::optional<NodeRef> {
    NodeRef found = at(desktop_.top_level_of(*node_.app, *node_.node));
    return found ? std::optional<NodeRef>(found) : std::nullopt;
  });
  return window.value_or(NodeRef{});
}

NodeRef ElementRecord::focused_window() {
  // Any element but the application's root returns here without asking the desktop.
  if (node_.node->path != kRootPath) return {};
  return desktop_.focused_window(*node_.app);
}

NodeRef ElementRecord::title_element() {
  const auto& label = fields_.title_element.get([this]() -> std::optional<NodeRef> {
    NodeRef found = at(read_labelled_by(*node_.app, *node_.node));
    return found ? std::optional<NodeRef>(found) : std::nullopt;
  });
  return label.value_or(NodeRef{});
}

const std::optional<std::vector<NodeRef>>& ElementRecord::children() {
  return fields_.children.get([this] { return at_all(read_children(*node_.app, *node_.node)); });
}

const std::optional<std::vector<NodeRef>>& ElementRecord::titled_elements() {
  return fields_.titled_elements.get([this] {
    // The list is held in a local because at_all reads it through a pointer, which must stay valid
    // during that call.
    const std::optional<std::vector<std::string>> paths = read_label_for(*node_.app, *node_.node);
    return at_all(paths ? &*paths : nullptr);
  });
}

}  // namespace tapdeck::atspi
