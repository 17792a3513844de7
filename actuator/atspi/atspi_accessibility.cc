/*
 * Hands out opaque handles to accessibility elements and attribute values, each a heap object cast
 * to ElementRef or ValueRef and freed by the matching release call. create_system_wide_element has
 * to run first: it makes the one connection attempt, and without desktop_ attribute reads, hit
 * tests and cover tests fail. An attribute read looks its name up in a table, calls a getter on
 * the element's record (or on the desktop for the system-wide element) and returns a Value tagged
 * with its kind. The typed readers check that tag before they copy anything out.
 */
#include "atspi/atspi_accessibility.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "atspi/atspi_x11.h"
#include "atspi/bus/trace.h"
#include "atspi/element_record.h"

namespace tapdeck {

using atspi::AtspiDesktop;
using atspi::ElementRecord;
using atspi::NodeRef;

// A null node stands for the system-wide element. The record is made on the
// first attribute read.
struct AtspiAccessibility::Element {
  NodeRef node;
  // Belongs to this handle alone: another handle to the same node makes its own.
  std::optional<ElementRecord> record;
};

// kind tells which one of the other members holds the data; the rest keep their defaults. Elements
// are held as plain node references, not as handles, so they do not count in live_elements_.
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
  // A null node has to end here as a missing attribute. Wrapped in a value, it would come out of
  // copy_element_value as a handle that passes for the system-wide element.
  if (!node) return std::nullopt;
  return element_value(node);
}

std::optional<AtspiAccessibility::Value> maybe_string(std::optional<std::string> text) {
  // Only an absent text fails the read; an empty one still gives a string value.
  if (!text) return std::nullopt;
  return string_value(std::move(*text));
}

// How each attribute reads off the element's record. Those missing here
// (AXHelp: GTK shows a tooltip as the description) have no AT-SPI counterpart.
struct ElementAttribute {
  std::string_view name;
  std::optional<AtspiAccessibility::Value> (*read)(ElementRecord& record);
};

// The getter is a template argument, so each use becomes a plain function whose pointer fits the
// table below.
template <const std::optional<std::string>& (ElementRecord::*field)()>
std::optional<AtspiAccessibility::Value> text_of(ElementRecord& record) {
  // Copies the text, since the getter returns a reference to what the record keeps for later
  // reads.
  return maybe_string((record.*field)());
}

template <NodeRef (ElementRecord::*field)()>
std::optional<AtspiAccessibility::Value> element_of(ElementRecord& record) {
  return maybe_element((record.*field)());
}

template <const std::optional<std::vector<NodeRef>>& (ElementRecord::*field)()>
std::optional<AtspiAccessibility::Value> elements_of(ElementRecord& record) {
  const std::optional<std::vector<NodeRef>>& nodes = (record.*field)();
  // An absent list fails the read, while an empty one gives an array with a count of 0.
  if (!nodes) return std::nullopt;
  AtspiAccessibility::Value value;
  value.kind = ValueKind::array;
  value.items = *nodes;
  return value;
}

std::optional<AtspiAccessibility::Value> position_of(ElementRecord& record) {
  // Position and size both come from the same frame, so an element without a frame has neither.
  const std::optional<Rect>& frame = record.frame();
  if (!frame) return std::nullopt;
  AtspiAccessibility::Value value;
  value.kind = ValueKind::point;
  value.point = frame->origin;
  return value;
}

std::optional<AtspiAccessibility::Value> size_of(ElementRecord& record) {
  const std::optional<Rect>& frame = record.frame();
  if (!frame) return std::nullopt;
  AtspiAccessibility::Value value;
  value.kind = ValueKind::size;
  value.size = frame->size;
  return value;
}

std::optional<AtspiAccessibility::Value> hidden_of(ElementRecord& record) {
  const std::optional<bool>& hidden = record.hidden();
  if (!hidden) return std::nullopt;
  AtspiAccessibility::Value value;
  value.kind = ValueKind::boolean;
  value.flag = *hidden;
  return value;
}

// A name that is not in this table makes the read fail, just like an attribute the element lacks.
constexpr ElementAttribute kElementAttributes[] = {
    {kAXRole, text_of<&ElementRecord::role>},
    {kAXSubrole, text_of<&ElementRecord::subrole>},
    {kAXTitle, text_of<&ElementRecord::title>},
    {kAXDescription, text_of<&ElementRecord::description>},
    {kAXValue, text_of<&ElementRecord::value_text>},
    {kAXPlaceholderValue, text_of<&ElementRecord::placeholder>},
    {kAXPosition, position_of},
    {kAXSize, size_of},
    {kAXHidden, hidden_of},
    {kAXChildren, elements_of<&ElementRecord::children>},
    {kAXParent, element_of<&ElementRecord::parent>},
    {kAXWindow, element_of<&ElementRecord::window>},
    {kAXFocusedWindow, element_of<&ElementRecord::focused_window>},
    {kAXTitleUIElement, element_of<&ElementRecord::title_element>},
    {kAXServesAsTitleForUIElements, elements_of<&ElementRecord::titled_elements>},
};

// The system-wide element reads from the desktop, never from a record.
struct SystemWideAttribute {
  std::string_view name;
  NodeRef (AtspiDesktop::*read)();
};

// Any other name fails on the system-wide element, even one that ordinary elements answer, such as
// kAXRole.
constexpr SystemWideAttribute kSystemWideAttributes[] = {
    {kAXFocusedUIElement, &AtspiDesktop::focused_element},
    {kAXFocusedApplication, &AtspiDesktop::focused_application},
};

// Serves both tables: the array length is deduced, so adding a row needs no change here. Null
// means the name is not listed.
template <typename Attribute, std::size_t count>
const Attribute* find_attribute(const Attribute (&table)[count], std::string_view name) {
  for (const Attribute& attribute : table) {
    if (attribute.name == name) return &attribute;
  }
  return nullptr;
}

std::optional<AtspiAccessibility::Value> read_system_wide_attribute(AtspiDesktop& desktop,
                                                                    std::string_view name) {
  const SystemWideAttribute* attribute = find_attribute(kSystemWideAttributes, name);
  if (attribute == nullptr) return std::nullopt;
  return maybe_element((desktop.*attribute->read)());
}

}  // namespace

AtspiAccessibility::AtspiAccessibility()
    : open_windows_(
          [] { return std::unique_ptr<atspi::DesktopWindows>(atspi::X11Windows::open()); }) {}

AtspiAccessibility::AtspiAccessibility(WindowsOpener open_windows)
    : open_windows_(std::move(open_windows)) {}
// Handles are counted but not listed, so any still held are not freed here; they must be released
// while this object lives.
AtspiAccessibility::~AtspiAccessibility() = default;

ElementRef AtspiAccessibility::new_element(NodeRef node) {
  ++live_elements_;
  return reinterpret_cast<ElementRef>(new Element{node, std::nullopt});
}

ValueRef AtspiAccessibility::new_value(Value value) {
  ++live_values_;
  return reinterpret_cast<ValueRef>(new Value(std::move(value)));
}

ElementRef AtspiAccessibility::create_system_wide_element() {
  // Set before the attempt, so that a failed connection is not tried again: every later call then
  // returns null at once instead of waiting once more.
  if (!connect_tried_) {
    connect_tried_ = true;
    atspi::trace_mark("connecting");
    // Uses the timeout in force now: 300 ms, unless set_messaging_timeout was called earlier. The
    // opener may return null, as it does when no X display answers, and the connection is tried
    // all the same.
    desktop_ = atspi::AtspiDesktop::connect(open_windows_(), timeout_ms_);
    atspi::trace_mark("connected");
  }
  if (!desktop_) return nullptr;
  return new_element(NodeRef{});
}

void AtspiAccessibility::set_messaging_timeout(ElementRef, float seconds) {
  // Written as a negated comparison so that NaN is turned away along with zero and negative
  // numbers. Infinity has to go too, as it has no integer value to round to.
  if (!(seconds > 0) || !std::isfinite(seconds)) return;
  // 0.25 s becomes 250 ms; 0.0002 s would round to 0 and is raised to 1 ms.
  timeout_ms_ = std::max(1, static_cast<int>(std::lround(seconds * 1000.0f)));
  // Before the connection exists the value is only stored, and create_system_wide_element passes
  // it on.
  if (desktop_) desktop_->set_timeout_ms(timeout_ms_);
}

void AtspiAccessibility::set_request_deadline(ElementRef, double milliseconds) {
  // Unlike the timeout, a deadline given before the connection exists is dropped, not stored.
  if (!desktop_ || std::isnan(milliseconds)) return;
  // Turns a duration into a moment on the monotonic clock: when that clock reads 5000, 200 gives
  // 5200 and -50 gives 5000, which is already due. An infinite value goes through unchanged.
  desktop_->set_request_deadline(std::isinf(milliseconds)
                                     ? milliseconds
                                     : atspi::monotonic_ms() + std::max(0.0, milliseconds));
}

ElementRef AtspiAccessibility::copy_element_at_position(ElementRef system_wide, float x, float y) {
  const Element* element = reinterpret_cast<const Element*>(system_wide);
  // Only the system-wide handle may be used for a hit test; one that holds a node gets null.
  if (!desktop_ || element == nullptr || element->node) return nullptr;
  atspi::trace_mark("hit test starts");
  NodeRef hit = desktop_->element_at(x, y);
  atspi::trace_mark("hit test done");
  // A miss must be null, because a handle around an empty node would read as the system-wide
  // element.
  return hit ? new_element(hit) : nullptr;
}

ElementRef AtspiAccessibility::copy_window_at_position(ElementRef system_wide, float x, float y) {
  const Element* element = reinterpret_cast<const Element*>(system_wide);
  if (!desktop_ || element == nullptr || element->node) return nullptr;
  NodeRef window = desktop_->window_at(x, y);
  return window ? new_element(window) : nullptr;
}

bool AtspiAccessibility::element_covered_at(ElementRef element, float x, float y) {
  const Element* held = reinterpret_cast<const Element*>(element);
  // False also covers the cases that cannot be tested: no connection, a null handle or the
  // system-wide element.
  if (!desktop_ || held == nullptr || !held->node) return false;
  atspi::trace_mark("cover test starts");
  const bool covered = desktop_->covered_at(*held->node.app, *held->node.node, x, y);
  atspi::trace_mark("cover test done");
  return covered;
}

// *value is null after every failure, so a caller can hand it to an owning wrapper before looking
// at the result. On success the caller must release it.
bool AtspiAccessibility::copy_attribute_value(ElementRef element, std::string_view name,
                                              ValueRef* value) {
  *value = nullptr;
  if (element == nullptr || !desktop_) return false;
  std::optional<Value> read = read_attribute(*reinterpret_cast<Element*>(element), name);
  if (!read) return false;
  *value = new_value(std::move(*read));
  return true;
}

auto AtspiAccessibility::read_attribute(Element& element, std::string_view name)
    -> std::optional<Value> {
  if (!element.node) return read_system_wide_attribute(*desktop_, name);
  const ElementAttribute* attribute = find_attribute(kElementAttributes, name);
  if (attribute == nullptr) return std::nullopt;
  // The record stays with the handle, so reading several attributes through one handle uses the
  // same record.
  if (!element.record) element.record.emplace(*desktop_, element.node);
  // Has to come before the getter runs, as the record may have been filled by a much earlier read.
  element.record->forget_if_stale();
  return attribute->read(*element.record);
}

ValueKind AtspiAccessibility::value_kind(ValueRef value) {
  // Null counts as other, which no typed reader accepts, so those readers need no null check of
  // their own.
  return value != nullptr ? reinterpret_cast<const Value*>(value)->kind : ValueKind::other;
}

bool AtspiAccessibility::copy_string_value(ValueRef value, std::string* text) {
  // On a mismatch *text is left as it was; the point, size and boolean readers do the same.
  if (value_kind(value) != ValueKind::string) return false;
  *text = reinterpret_cast<const Value*>(value)->text;
  return true;
}

ElementRef AtspiAccessibility::copy_element_value(ValueRef value) {
  if (value_kind(value) != ValueKind::element) return nullptr;
  // A new handle, which the caller releases apart from the value.
  return new_element(reinterpret_cast<const Value*>(value)->element);
}

std::size_t AtspiAccessibility::array_count(ValueRef value) {
  if (value_kind(value) != ValueKind::array) return 0;
  return reinterpret_cast<const Value*>(value)->items.size();
}

ElementRef AtspiAccessibility::copy_array_element(ValueRef value, std::size_t index) {
  // This also guards the cast below: a null or non-array value has a count of 0, so even index 0
  // is refused. With three items, index 3 gives null.
  if (index >= array_count(value)) return nullptr;
  return new_element(reinterpret_cast<const Value*>(value)->items[index]);
}

// A search of a window: its application's bulk cache answers in one request
// what the search would otherwise ask element by element.
void AtspiAccessibility::prefetch_tree(ElementRef root) {
  const Element* element = reinterpret_cast<const Element*>(root);
  // The system-wide element has no application, so nothing is loaded for it.
  if (element != nullptr && element->node) element->node.app->load_cache();
  atspi::trace_mark("search starts");
}

// Asks ahead for what examining the element will need.
void AtspiAccessibility::prefetch_element(ElementRef element) {
  const Element* queued = reinterpret_cast<const Element*>(element);
  if (queued != nullptr && queued->node) queued->node.app->prefetch(*queued->node.node);
}

void AtspiAccessibility::prefetch_element_without_frame(ElementRef element) {
  const Element* queued = reinterpret_cast<const Element*>(element);
  // Leaves the extents for later; prefetch_frame asks for them on their own.
  if (queued != nullptr && queued->node) {
    queued->node.app->prefetch(*queued->node.node, atspi::AtspiApp::Extents::later);
  }
}

void AtspiAccessibility::prefetch_frame(ElementRef element) {
  const Element* queued = reinterpret_cast<const Element*>(element);
  if (queued != nullptr && queued->node) queued->node.app->prefetch_extents(*queued->node.node);
}

void AtspiAccessibility::drop_prefetches() {
  // Acts on the whole desktop, not on the elements of one application.
  if (desktop_) desktop_->drop_prefetches();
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
  // Null equals nothing, not even another null.
  if (a == nullptr || b == nullptr) return false;
  const NodeRef& left = reinterpret_cast<const Element*>(a)->node;
  const NodeRef& right = reinterpret_cast<const Element*>(b)->node;
  // Handles to one node are separate objects, so their addresses say nothing; the application and
  // node are compared instead. Two system-wide handles are equal, since both hold an empty node.
  return left.app == right.app && left.node == right.node;
}

// There is no reference count: this makes a second handle with a different address and no record
// yet. Each of the two needs its own release.
ElementRef AtspiAccessibility::retain_element(ElementRef element) {
  if (element == nullptr) return nullptr;
  return new_element(reinterpret_cast<const Element*>(element)->node);
}

void AtspiAccessibility::release_element(ElementRef element) {
  if (element == nullptr) return;
  --live_elements_;
  // The cast back to the real type is needed for the destructor to run and free the record.
  delete reinterpret_cast<Element*>(element);
}

void AtspiAccessibility::release_value(ValueRef value) {
  if (value == nullptr) return;
  --live_values_;
  // Handles copied out of the value hold their own node reference and stay valid.
  delete reinterpret_cast<Value*>(value);
}

}  // namespace tapdeck
