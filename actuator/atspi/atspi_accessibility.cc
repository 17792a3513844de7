#include "atspi/atspi_accessibility.h"

#include <atspi/atspi-constants.h>

#include <cmath>
#include <utility>
#include <vector>

#include "atspi/atspi_node.h"
#include "atspi/atspi_roles.h"
#include "atspi/atspi_trace.h"
#include "atspi/atspi_x11.h"

namespace tapdeck {

using atspi::AtspiApp;
using atspi::NodeData;
using atspi::NodeRef;

// A null node stands for the system-wide element.
struct AtspiAccessibility::Element {
  NodeRef node;
};

struct AtspiAccessibility::Value {
  ValueKind kind = ValueKind::other;
  std::string text;
  NodeRef element;
  std::vector<NodeRef> items;
  Point point;
  Size size;
  bool flag = false;
};

namespace {

AtspiAccessibility::Value string_value(std::string text) {
  AtspiAccessibility::Value value;
  value.kind = ValueKind::string;
  value.text = std::move(text);
  return value;
}

AtspiAccessibility::Value element_value(NodeRef node) {
  AtspiAccessibility::Value value;
  value.kind = ValueKind::element;
  value.element = node;
  return value;
}

std::optional<AtspiAccessibility::Value> maybe_element(NodeRef node) {
  if (!node) return std::nullopt;
  return element_value(node);
}

std::optional<AtspiAccessibility::Value> maybe_string(std::optional<std::string> text) {
  if (!text) return std::nullopt;
  return string_value(std::move(*text));
}

bool is_root(const NodeData& node) {
  return node.path == atspi::kRootPath;
}

}  // namespace

AtspiAccessibility::AtspiAccessibility()
    : open_windows_(
          [] { return std::unique_ptr<atspi::DesktopWindows>(atspi::X11Windows::open()); }) {}

AtspiAccessibility::AtspiAccessibility(WindowsOpener open_windows)
    : open_windows_(std::move(open_windows)) {}
AtspiAccessibility::~AtspiAccessibility() = default;

ElementRef AtspiAccessibility::new_element(NodeRef node) {
  ++live_elements_;
  return reinterpret_cast<ElementRef>(new Element{node});
}

ValueRef AtspiAccessibility::new_value(Value value) {
  ++live_values_;
  return reinterpret_cast<ValueRef>(new Value(std::move(value)));
}

ElementRef AtspiAccessibility::create_system_wide_element() {
  if (!connect_tried_) {
    connect_tried_ = true;
    atspi::trace_mark("connecting");
    desktop_ = atspi::AtspiDesktop::connect(open_windows_(), timeout_ms_);
    atspi::trace_mark("connected");
  }
  if (!desktop_) return nullptr;
  return new_element(NodeRef{});
}

void AtspiAccessibility::set_messaging_timeout(ElementRef, float seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) return;
  timeout_ms_ = std::max(1, static_cast<int>(std::lround(seconds * 1000.0f)));
  if (desktop_) desktop_->set_timeout_ms(timeout_ms_);
}

ElementRef AtspiAccessibility::copy_element_at_position(ElementRef system_wide, float x, float y) {
  const Element* element = reinterpret_cast<const Element*>(system_wide);
  if (!desktop_ || element == nullptr || element->node) return nullptr;
  atspi::trace_mark("hit test starts");
  NodeRef hit = desktop_->element_at(x, y);
  atspi::trace_mark("hit test done");
  return hit ? new_element(hit) : nullptr;
}

bool AtspiAccessibility::copy_attribute_value(ElementRef element, std::string_view name,
                                              ValueRef* value) {
  *value = nullptr;
  if (element == nullptr || !desktop_) return false;
  std::optional<Value> read = read_attribute(*reinterpret_cast<const Element*>(element), name);
  if (!read) return false;
  *value = new_value(std::move(*read));
  return true;
}

auto AtspiAccessibility::read_attribute(const Element& element, std::string_view name)
    -> std::optional<Value> {
  if (!element.node) return read_system_wide_attribute(name);
  return read_node_attribute(element.node, name);
}

auto AtspiAccessibility::read_system_wide_attribute(std::string_view name) -> std::optional<Value> {
  if (name == kAXFocusedUIElement) return maybe_element(desktop_->focused_element());
  if (name == kAXFocusedApplication) return maybe_element(desktop_->focused_application());
  return std::nullopt;
}

auto AtspiAccessibility::read_node_attribute(NodeRef node, std::string_view name)
    -> std::optional<Value> {
  if (name == kAXRole) return read_role(node);
  if (name == kAXTitle || name == kAXDescription || name == kAXValue ||
      name == kAXPlaceholderValue || name == kAXHelp) {
    return read_text_attribute(node, name);
  }
  if (name == kAXParent || name == kAXWindow || name == kAXFocusedWindow) {
    return read_relative(node, name);
  }
  if (name == kAXChildren) return read_children(node);
  if (name == kAXPosition || name == kAXSize) return read_geometry(node, name);
  if (name == kAXHidden) return read_hidden(node);
  if (name == kAXTitleUIElement) return read_title_element(node);
  if (name == kAXServesAsTitleForUIElements) return read_titled_elements(node);
  return std::nullopt;
}

auto AtspiAccessibility::read_hidden(NodeRef node) -> std::optional<Value> {
  const std::optional<bool> on_screen = atspi::read_on_screen(*node.app, *node.node);
  if (!on_screen) return std::nullopt;
  Value value;
  value.kind = ValueKind::boolean;
  value.flag = !*on_screen;
  return value;
}

auto AtspiAccessibility::read_titled_elements(NodeRef node) -> std::optional<Value> {
  AtspiApp& app = *node.app;
  const std::optional<std::vector<std::string>> paths = atspi::read_label_for(app, *node.node);
  if (!paths) return std::nullopt;
  Value value;
  value.kind = ValueKind::array;
  for (const std::string& path : *paths) value.items.push_back(NodeRef{&app, &app.node(path)});
  return value;
}

auto AtspiAccessibility::read_title_element(NodeRef node) -> std::optional<Value> {
  AtspiApp& app = *node.app;
  const std::optional<std::string> label = atspi::read_labelled_by(app, *node.node);
  if (!label) return std::nullopt;
  return element_value(NodeRef{&app, &app.node(*label)});
}

auto AtspiAccessibility::read_role(NodeRef node) -> std::optional<Value> {
  AtspiApp& app = *node.app;
  const std::optional<std::uint32_t> role = atspi::read_role(app, *node.node);
  if (!role) return std::nullopt;
  const bool top_level =
      !is_root(*node.node) && atspi::read_parent(app, *node.node) == std::string(atspi::kRootPath);
  // Only text needs its states: they tell a one-line entry from a text view.
  const atspi::StateBits states =
      *role == ATSPI_ROLE_TEXT ? atspi::read_states(app, *node.node).value_or(0) : 0;
  return string_value(std::string(atspi::ax_role_for(*role, states, top_level)));
}

// AXHelp has no AT-SPI counterpart (GTK shows a tooltip as the description).
auto AtspiAccessibility::read_text_attribute(NodeRef node, std::string_view name)
    -> std::optional<Value> {
  AtspiApp& app = *node.app;
  if (name == kAXTitle) {
    std::optional<std::string> title = atspi::read_name(app, *node.node);
    if (title && app.names_unnamed_by_class() && atspi::is_class_name_placeholder(*title)) {
      title->clear();
    }
    return maybe_string(std::move(title));
  }
  if (name == kAXDescription) return maybe_string(atspi::read_description(app, *node.node));
  if (name == kAXValue) return maybe_string(atspi::read_editable_text(app, *node.node));
  if (name == kAXPlaceholderValue) return maybe_string(atspi::read_placeholder(app, *node.node));
  return std::nullopt;
}

auto AtspiAccessibility::read_relative(NodeRef node, std::string_view name)
    -> std::optional<Value> {
  AtspiApp& app = *node.app;
  if (name == kAXFocusedWindow) {
    if (!is_root(*node.node)) return std::nullopt;
    return maybe_element(desktop_->focused_window(app));
  }
  if (name == kAXParent) {
    const std::optional<std::string> parent = atspi::read_parent(app, *node.node);
    if (!parent || parent->empty()) return std::nullopt;
    return element_value(NodeRef{&app, &app.node(*parent)});
  }
  const std::optional<std::string> window = desktop_->top_level_of(app, *node.node);
  if (!window) return std::nullopt;
  return element_value(NodeRef{&app, &app.node(*window)});
}

auto AtspiAccessibility::read_children(NodeRef node) -> std::optional<Value> {
  AtspiApp& app = *node.app;
  const std::vector<std::string>* children = atspi::read_children(app, *node.node);
  if (children == nullptr) return std::nullopt;
  Value value;
  value.kind = ValueKind::array;
  value.items.reserve(children->size());
  for (const std::string& path : *children) value.items.push_back(NodeRef{&app, &app.node(path)});
  return value;
}

// Extents of an element not placed on screen read as no position at all.
auto AtspiAccessibility::read_geometry(NodeRef node, std::string_view name)
    -> std::optional<Value> {
  AtspiApp& app = *node.app;
  const std::optional<atspi::Extents> extents = atspi::read_extents(app, *node.node);
  if (!extents || extents->x == atspi::kNotPlaced || extents->y == atspi::kNotPlaced) {
    return std::nullopt;
  }
  const std::optional<atspi::WindowMapping> mapping = desktop_->mapping_of(app, *node.node);
  if (!mapping) return std::nullopt;
  Value value;
  if (name == kAXSize) {
    value.kind = ValueKind::size;
    value.size = Size{extents->width * mapping->scale, extents->height * mapping->scale};
    return value;
  }
  value.kind = ValueKind::point;
  value.point = Point{mapping->device_x(extents->x), mapping->device_y(extents->y)};
  return value;
}

ValueKind AtspiAccessibility::value_kind(ValueRef value) {
  return value != nullptr ? reinterpret_cast<const Value*>(value)->kind : ValueKind::other;
}

bool AtspiAccessibility::copy_string_value(ValueRef value, std::string* text) {
  if (value_kind(value) != ValueKind::string) return false;
  *text = reinterpret_cast<const Value*>(value)->text;
  return true;
}

ElementRef AtspiAccessibility::copy_element_value(ValueRef value) {
  if (value_kind(value) != ValueKind::element) return nullptr;
  return new_element(reinterpret_cast<const Value*>(value)->element);
}

std::size_t AtspiAccessibility::array_count(ValueRef value) {
  if (value_kind(value) != ValueKind::array) return 0;
  return reinterpret_cast<const Value*>(value)->items.size();
}

ElementRef AtspiAccessibility::copy_array_element(ValueRef value, std::size_t index) {
  if (index >= array_count(value)) return nullptr;
  return new_element(reinterpret_cast<const Value*>(value)->items[index]);
}

// A search of a window: its application's bulk cache answers in one request
// what the search would otherwise ask element by element.
void AtspiAccessibility::prefetch_tree(ElementRef root) {
  const Element* element = reinterpret_cast<const Element*>(root);
  if (element != nullptr && element->node) element->node.app->load_cache();
  atspi::trace_mark("search starts");
}

// Asks ahead for what examining the element will need.
void AtspiAccessibility::prefetch_element(ElementRef element) {
  const Element* queued = reinterpret_cast<const Element*>(element);
  if (queued != nullptr && queued->node) queued->node.app->prefetch(*queued->node.node);
}

void AtspiAccessibility::watch_input_effects(ElementRef) {
  if (desktop_) desktop_->watch_input_effects();
}

void AtspiAccessibility::wait_for_input_effects(ElementRef) {
  if (desktop_) desktop_->wait_for_input_effects();
}

bool AtspiAccessibility::point_value(ValueRef value, Point* point) {
  if (value_kind(value) != ValueKind::point) return false;
  *point = reinterpret_cast<const Value*>(value)->point;
  return true;
}

bool AtspiAccessibility::size_value(ValueRef value, Size* size) {
  if (value_kind(value) != ValueKind::size) return false;
  *size = reinterpret_cast<const Value*>(value)->size;
  return true;
}

bool AtspiAccessibility::boolean_value(ValueRef value, bool* flag) {
  if (value_kind(value) != ValueKind::boolean) return false;
  *flag = reinterpret_cast<const Value*>(value)->flag;
  return true;
}

bool AtspiAccessibility::elements_equal(ElementRef a, ElementRef b) {
  if (a == nullptr || b == nullptr) return false;
  const NodeRef& left = reinterpret_cast<const Element*>(a)->node;
  const NodeRef& right = reinterpret_cast<const Element*>(b)->node;
  return left.app == right.app && left.node == right.node;
}

ElementRef AtspiAccessibility::retain_element(ElementRef element) {
  if (element == nullptr) return nullptr;
  return new_element(reinterpret_cast<const Element*>(element)->node);
}

void AtspiAccessibility::release_element(ElementRef element) {
  if (element == nullptr) return;
  --live_elements_;
  delete reinterpret_cast<Element*>(element);
}

void AtspiAccessibility::release_value(ValueRef value) {
  if (value == nullptr) return;
  --live_values_;
  delete reinterpret_cast<Value*>(value);
}

}  // namespace tapdeck
