#pragma once

// The platform interface of tapdeck: every call the portable logic makes to
// the desktop. A backend implements the three abstract structs below; the
// logic receives an ActuatorPlatform and never names a concrete backend.
//
// References. Events, elements and attribute values are opaque handles. A
// handle returned by a create_/copy_/retain_ operation is owned by the caller,
// which gives it back exactly once through the matching release_ operation.
// A backend turns its own objects into handles (reinterpret_cast) and back;
// the logic never dereferences them. Null means "no object" everywhere.
//
// Errors are return values (null handles, false); no exception crosses this
// boundary, and no operation may block without bound.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tapdeck {

struct EventObject;
struct ElementObject;
struct ValueObject;
using EventRef = EventObject*;
using ElementRef = ElementObject*;
using ValueRef = ValueObject*;

// Modifier flag masks of keyboard events (the values of the macOS event flags).
inline constexpr std::uint64_t kEventFlagShift = 0x20000;
inline constexpr std::uint64_t kEventFlagControl = 0x40000;
inline constexpr std::uint64_t kEventFlagAlternate = 0x80000;
inline constexpr std::uint64_t kEventFlagCommand = 0x100000;

// Mouse event types (numbered like the macOS event types).
enum class MouseEventType : int {
  left_mouse_down = 1,
  left_mouse_up = 2,
  right_mouse_down = 3,
  right_mouse_up = 4,
  mouse_moved = 5,
  // A move while the left button is down.
  left_mouse_dragged = 6,
};

struct Point {
  double x = 0;
  double y = 0;
};

struct Size {
  double width = 0;
  double height = 0;
};

struct Rect {
  Point origin;
  Size size;
};

// Synthetic input events.
struct ActuatorEvents {
  virtual ~ActuatorEvents() = default;

  // A key-down (key_down true) or key-up event for a macOS virtual key code of the
  // ANSI layout (the backend translates the code); its flags start empty. Null on failure.
  virtual EventRef create_keyboard_event(std::uint16_t key_code, bool key_down) = 0;
  // Replaces the event's modifier flags with exactly `flags` (an OR of kEventFlag* masks).
  virtual void set_event_flags(EventRef event, std::uint64_t flags) = 0;
  // Makes a keyboard event type `text` (UTF-16) in place of its key code's character, as
  // macOS's CGEventKeyboardSetUnicodeString does; the key-up event carries the same text.
  // The logic sets one character (one code point) per event.
  virtual void set_unicode_string(EventRef event, std::u16string_view text) = 0;
  // Readies the input system to type `characters`, each a text that one key event will carry
  // (set_unicode_string), and answers the index of the first one it cannot type, or
  // characters.size() when it can type them all; the logic then types nothing unless all
  // can be. macOS types any text; a Linux input device types only what its keymap can hold.
  virtual std::size_t prepare_unicode_strings(const std::vector<std::u16string>& characters) {
    return characters.size();
  }
  // A mouse event of `type` at screen point (x, y), values passed unchanged, also for
  // mouse-moved and dragged events. Null on failure.
  virtual EventRef create_mouse_event(MouseEventType type, double x, double y) = 0;
  // Sets the click number of a button event: 1 for a single click, 2 for the second of a double.
  virtual void set_click_state(EventRef event, std::int64_t click_state) = 0;
  // One vertical scroll-wheel event of `delta_pixels` pixels, sign unchanged (positive scrolls
  // up, as on macOS). Null on failure.
  virtual EventRef create_scroll_event(std::int32_t delta_pixels) = 0;
  // Delivers the event into the system's input stream. False when it could not be delivered
  // because the input system is gone (its display server died or stopped answering); the
  // action then stops there like one whose event could not be created. The event stays owned
  // by the caller.
  virtual bool post_event(EventRef event) = 0;
  // Gives back an event obtained from a create_ operation.
  virtual void release_event(EventRef event) = 0;
  // Waits until the input system has taken every event posted so far. False when it refused
  // one or did not answer in time: the action then fails like one whose event could not be
  // delivered. Where each post already waits for the input system there is nothing to wait for.
  virtual bool confirm_delivery() { return true; }
  // The modifier flags that the "paste" command sets on its V key: kEventFlagCommand where
  // paste is Command+V (macOS, the sim), kEventFlagControl where it is Control+V (Linux).
  virtual std::uint64_t paste_flags() = 0;
};

// Attribute names read by the logic (the macOS Accessibility names; other backends map them).
inline constexpr std::string_view kAXRole = "AXRole";
inline constexpr std::string_view kAXTitle = "AXTitle";
inline constexpr std::string_view kAXDescription = "AXDescription";
inline constexpr std::string_view kAXValue = "AXValue";
inline constexpr std::string_view kAXPlaceholderValue = "AXPlaceholderValue";
inline constexpr std::string_view kAXHelp = "AXHelp";
inline constexpr std::string_view kAXParent = "AXParent";
inline constexpr std::string_view kAXWindow = "AXWindow";
inline constexpr std::string_view kAXChildren = "AXChildren";
inline constexpr std::string_view kAXPosition = "AXPosition";
inline constexpr std::string_view kAXSize = "AXSize";
inline constexpr std::string_view kAXFocusedUIElement = "AXFocusedUIElement";
inline constexpr std::string_view kAXFocusedApplication = "AXFocusedApplication";
inline constexpr std::string_view kAXFocusedWindow = "AXFocusedWindow";
// A boolean: true when the element is not shown on screen (a closed menu, a background tab,
// an unmapped widget). Absent counts as shown.
inline constexpr std::string_view kAXHidden = "AXHidden";
// The element whose text titles this one (the label "Name:" beside an entry).
inline constexpr std::string_view kAXTitleUIElement = "AXTitleUIElement";
// An array: the elements that this one titles (the entry beside the label "Name:").
inline constexpr std::string_view kAXServesAsTitleForUIElements = "AXServesAsTitleForUIElements";
// What kind of its role an element is; the logic asks only whether a button is a table's
// column header (kAXSortButtonSubrole). Absent for most elements.
inline constexpr std::string_view kAXSubrole = "AXSubrole";
inline constexpr std::string_view kAXSortButtonSubrole = "AXSortButton";

// What an attribute value holds; anything else is `other` and counts as absent.
enum class ValueKind { other, string, element, array, point, size, boolean };

// The Accessibility service. Every request may fail (no permission or bus, the owning
// application does not answer within the messaging timeout, the element is gone); the
// logic turns each failure into an absent value.
struct AccessibilityService {
  virtual ~AccessibilityService() = default;

  // The system-wide element (hit tests, focus queries), or null when the service is unavailable.
  virtual ElementRef create_system_wide_element() = 0;
  // Bounds every later request of the process to `seconds` (the logic passes 0.3f). The
  // result is ignored.
  virtual void set_messaging_timeout(ElementRef system_wide, float seconds) = 0;
  // The deepest element at screen point (x, y), a new reference; null on failure or when
  // nothing is there.
  virtual ElementRef copy_element_at_position(ElementRef system_wide, float x, float y) = 0;
  // The top-level window at screen point (x, y), a new reference, when the service can tell
  // it without finding the element at the point (which may cost the application a look at
  // every element of a large container); null otherwise.
  virtual ElementRef copy_window_at_position(ElementRef system_wide, float x, float y) {
    (void)system_wide;
    (void)x;
    (void)y;
    return nullptr;
  }
  // Reads the attribute `name` (one of the kAX* names) of `element`. `*value` is set to null
  // first. True on success with a non-null *value; on failure *value may still hold a value,
  // which the caller releases too.
  virtual bool copy_attribute_value(ElementRef element, std::string_view name, ValueRef* value) = 0;
  // The kind of a value.
  virtual ValueKind value_kind(ValueRef value) = 0;
  // The UTF-8 text of a string value; false for other kinds. The text may be invalid UTF-8
  // (the logic then treats it as a text that cannot be converted).
  virtual bool copy_string_value(ValueRef value, std::string* text) = 0;
  // A new reference to the element a value holds; null when the value is not an element.
  virtual ElementRef copy_element_value(ValueRef value) = 0;
  // Number of members of an array value; 0 for other kinds.
  virtual std::size_t array_count(ValueRef value) = 0;
  // A new reference to member `index` of an array value; null when that member is null or
  // not an element.
  virtual ElementRef copy_array_element(ValueRef value, std::size_t index) = 0;
  // Unpacks a point value; false (and *point untouched) for other kinds.
  virtual bool point_value(ValueRef value, Point* point) = 0;
  // Unpacks a size value; false (and *size untouched) for other kinds.
  virtual bool size_value(ValueRef value, Size* size) = 0;
  // Unpacks a boolean value; false (and *flag untouched) for other kinds.
  virtual bool boolean_value(ValueRef value, bool* flag) = 0;
  // True when both references denote the same interface element.
  virtual bool elements_equal(ElementRef a, ElementRef b) = 0;
  // A second reference to the same element, owned by the caller (released separately).
  virtual ElementRef retain_element(ElementRef element) = 0;
  // Gives back an element reference.
  virtual void release_element(ElementRef element) = 0;
  // Gives back a value obtained from copy_attribute_value.
  virtual void release_value(ValueRef value) = 0;

  // Bounds every later request of the process to end within `milliseconds` from now,
  // however long the messaging timeout (or a bulk request's own wait) would let it take: a
  // request not answered by then fails, and one made later fails at once. A later call
  // replaces the bound; infinity lifts it. A request cut short by the bound says nothing
  // about its application (unlike one that overran the messaging timeout).
  virtual void set_request_deadline(ElementRef system_wide, double milliseconds) = 0;

  // Hints, which a service may use to fetch ahead and may ignore: a search of the tree
  // below `root` is starting; a walk has queued `element` and will read its labels and
  // frame; a walk has queued `element` and will read its states, labels and children, but
  // its frame only later if at all; the frame of `element` will be read.
  virtual void prefetch_tree(ElementRef root) { (void)root; }
  virtual void prefetch_element(ElementRef element) { (void)element; }
  virtual void prefetch_element_without_frame(ElementRef element) { (void)element; }
  virtual void prefetch_frame(ElementRef element) { (void)element; }
  // The walk that gave the hints so far is over: what they asked for and was not fetched yet
  // will not be read.
  virtual void drop_prefetches() {}

  // Whether another window lies over `element` at screen point (x, y), so that a pointer
  // event there would reach that window instead: a menu, a list or a popover that a toolkit
  // shows in a window of its own, another top-level window. False when the service cannot
  // tell (the logic then takes the element as reachable).
  virtual bool element_covered_at(ElementRef element, float x, float y) {
    (void)element;
    (void)x;
    (void)y;
    return false;
  }

  // Keys are about to be posted to the application with the focus, and then have been: a
  // service may watch how that application answers them and wait, bounded, until the
  // focus read next shows their effect (some toolkits act on a key a moment later).
  virtual void watch_input_effects(ElementRef system_wide) { (void)system_wide; }
  virtual void wait_for_input_effects(ElementRef system_wide) { (void)system_wide; }
};

// Everything tapdeck needs from the machine.
struct ActuatorPlatform {
  virtual ~ActuatorPlatform() = default;

  virtual ActuatorEvents& events() = 0;
  virtual AccessibilityService& accessibility() = 0;
  // Blocks the only thread for at least `microseconds`.
  virtual void sleep_microseconds(std::uint32_t microseconds) = 0;
  // A clock that never goes back, in milliseconds (seconds * 1000.0 + nanoseconds / 1e6).
  virtual double monotonic_milliseconds() = 0;
  // Appends bytes to standard output; buffered, flushed by the process exit at the latest.
  virtual void write_output(std::string_view bytes) = 0;
  // Appends bytes to standard error (usage and argument messages).
  virtual void write_error(std::string_view bytes) = 0;
};

}  // namespace tapdeck
