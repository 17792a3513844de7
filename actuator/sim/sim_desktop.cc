/*
 * Keeps a tree of simulated elements and answers attribute reads and hit tests on it. An element
 * is an index into one vector of nodes; add() appends the node and links it to its parent or to
 * the list of applications, and nothing is removed, so an id stays valid. A read looks for an
 * explicitly set attribute first and otherwise derives the value from the tree, the frame or the
 * focus fields. Hit tests walk the same tree backwards, from the last added application and child,
 * so what was added later lies on top.
 */
#include "sim/sim_desktop.h"

#include <utility>

namespace tapdeck {
namespace {

// Half-open on both axes: the left and top edges belong to the frame, the right and bottom ones do
// not. A frame at x 0 with width 600 holds 0 and 599.9 but not 600, and a frame of zero width
// holds no point.
bool contains(const Rect& frame, Point point) {
  return point.x >= frame.origin.x && point.x < frame.origin.x + frame.size.width &&
         point.y >= frame.origin.y && point.y < frame.origin.y + frame.size.height;
}

// Turns "no element" into a missing value, so that read() reports a failed read instead of a
// successful one that carries the id -1.
std::optional<SimValue> element_or_nothing(int element) {
  if (element == kSimNoElement) return std::nullopt;
  return SimValue::of_element(element);
}

}  // namespace

SimValue SimValue::string(std::string text) {
  SimValue value;
  value.kind = ValueKind::string;
  value.text = std::move(text);
  return value;
}

SimValue SimValue::of_element(int element) {
  SimValue value;
  value.kind = ValueKind::element;
  value.element = element;
  return value;
}

SimValue SimValue::array(std::vector<int> elements) {
  SimValue value;
  value.kind = ValueKind::array;
  value.elements = std::move(elements);
  return value;
}

SimValue SimValue::of_point(double x, double y) {
  SimValue value;
  value.kind = ValueKind::point;
  value.point = Point{x, y};
  return value;
}

SimValue SimValue::of_size(double width, double height) {
  SimValue value;
  value.kind = ValueKind::size;
  value.size = Size{width, height};
  return value;
}

SimValue SimValue::of_boolean(bool flag) {
  SimValue value;
  value.kind = ValueKind::boolean;
  value.flag = flag;
  return value;
}

// A default SimValue already has ValueKind::other, which is all that such a value needs.
SimValue SimValue::number() {
  return SimValue{};
}

SimDesktop::SimDesktop() {
  // Takes index 0 for kSystemWide, so the first added element gets id 1. This node is not entered
  // in applications_, which keeps it out of hit tests.
  nodes_.emplace_back();
}

int SimDesktop::add(int parent, std::string_view role, std::string_view title,
                    std::optional<Rect> frame) {
  // Taken before the push, so it equals the index the new node is about to get.
  const int id = size();
  SimNode node;
  node.parent = parent;
  node.frame = frame;
  // Role and title are stored as explicit attributes, so a test can later replace them, or make
  // them fail, through set_attribute().
  node.attributes.emplace(std::string(kAXRole),
                          SimAttribute{true, SimValue::string(std::string(role))});
  if (!title.empty()) {
    node.attributes.emplace(std::string(kAXTitle),
                            SimAttribute{true, SimValue::string(std::string(title))});
  }
  nodes_.push_back(std::move(node));
  if (parent == kSimNoElement) {
    applications_.push_back(id);
  } else {
    nodes_.at(parent).children.push_back(id);
  }
  return id;
}

void SimDesktop::set_text(int element, std::string_view attribute, std::string_view text) {
  set_attribute(element, attribute, SimAttribute{true, SimValue::string(std::string(text))});
}

void SimDesktop::set_attribute(int element, std::string_view attribute,
                               SimAttribute attribute_value) {
  // Replaces an earlier value, where emplace would keep the old one. An id outside the tree,
  // kSimNoElement included, makes at() throw std::out_of_range.
  nodes_.at(element).attributes.insert_or_assign(std::string(attribute),
                                                 std::move(attribute_value));
}

void SimDesktop::set_frame(int element, std::optional<Rect> frame) {
  // Without a frame, position and size reads fail and the element cannot be hit itself, but its
  // children still can.
  nodes_.at(element).frame = frame;
}

void SimDesktop::focus(int application, int window, int element) {
  focused_application_ = application;
  focused_element_ = element;
  // The focused window is an attribute of the application, while application and element are
  // fields read through the system-wide element. With no application there is nowhere to store a
  // window, so that argument is then ignored.
  if (application != kSimNoElement) {
    set_attribute(application, kAXFocusedWindow,
                  window == kSimNoElement ? SimAttribute::failure()
                                          : SimAttribute{true, SimValue::of_element(window)});
  }
}

SimAttribute SimDesktop::read(int element, std::string_view name) const {
  const SimNode& node = nodes_.at(element);
  const auto explicit_value = node.attributes.find(name);
  // An explicit failure wins too: AXParent set to failure() fails although the tree knows the
  // parent.
  if (explicit_value != node.attributes.end()) return explicit_value->second;
  std::optional<SimValue> value = derived(element, name);
  if (!value) return SimAttribute::failure();
  return SimAttribute{true, std::move(value)};
}

std::optional<SimValue> SimDesktop::derived(int element, std::string_view name) const {
  const SimNode& node = nodes_.at(element);
  // The system-wide element answers just these two names from the tree's state; others need an
  // explicit attribute.
  if (element == kSystemWide) {
    if (name == kAXFocusedUIElement) return element_or_nothing(focused_element_);
    if (name == kAXFocusedApplication) return element_or_nothing(focused_application_);
    return std::nullopt;
  }
  if (name == kAXParent) return element_or_nothing(node.parent);
  if (name == kAXChildren) return SimValue::array(node.children);
  if (name == kAXWindow) return enclosing_window(element);
  if (name == kAXHidden) return SimValue::of_boolean(node.hidden);
  if (name == kAXPosition && node.frame) {
    return SimValue::of_point(node.frame->origin.x, node.frame->origin.y);
  }
  if (name == kAXSize && node.frame) {
    return SimValue::of_size(node.frame->size.width, node.frame->size.height);
  }
  return std::nullopt;
}

std::optional<SimValue> SimDesktop::enclosing_window(int element) const {
  // Starts at the parent, so a top-level window has no enclosing window of its own. Roles go
  // through read(), so a role that a test replaced or made fail counts here as well.
  for (int up = nodes_.at(element).parent; up != kSimNoElement; up = nodes_.at(up).parent) {
    const SimAttribute role = read(up, kAXRole);
    if (role.value && role.value->text == "AXWindow") return SimValue::of_element(up);
  }
  return std::nullopt;
}

// Unlike the derived AXWindow, this returns the element itself when it is a window; deepest_at()
// relies on that to recognise a popover.
int SimDesktop::window_of(int element) const {
  const SimAttribute role = read(element, kAXRole);
  if (role.value && role.value->text == "AXWindow") return element;
  const std::optional<SimValue> window = enclosing_window(element);
  return window ? window->element : kSimNoElement;
}

int SimDesktop::element_at(Point point) const {
  for (auto app = applications_.rbegin(); app != applications_.rend(); ++app) {
    const int found = deepest_at(*app, point);
    if (found != kSimNoElement) return found;
  }
  return kSimNoElement;
}

int SimDesktop::deepest_at(int element, Point point) const {
  const SimNode& node = nodes_.at(element);
  // Ends the descent before the children are looked at, which hides the whole subtree.
  if (node.hidden) return kSimNoElement;
  // An element without a frame, such as an application, does not limit its children.
  const bool inside = !node.frame || contains(*node.frame, point);
  for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
    // Only a window of its own (a popover) lies outside its parent's frame.
    if (!inside && window_of(*child) != *child) continue;
    // Children are tried before the element itself, so the deepest one wins.
    const int found = deepest_at(*child, point);
    if (found != kSimNoElement) return found;
  }
  // A frameless element let the point through to its children but has no area to be hit on.
  return inside && node.frame ? element : kSimNoElement;
}

}  // namespace tapdeck
