/*
 * Plays an accessibility service over a simulated desktop, on a virtual clock. References are
 * integer tokens in disguise, looked up in one table for elements and one for values; releasing
 * erases the entry, so a stale or foreign token is found missing and counted in reference_errors.
 * Calls that stand for a request to an application go through record, which logs them, advances
 * the clock and enforces the deadline. Reading a value already obtained costs no time.
 */
#include "sim/sim_accessibility.h"

#include <algorithm>
#include <cmath>

namespace tapdeck {
namespace {

std::uintptr_t token_of(const void* ref) {
  return reinterpret_cast<std::uintptr_t>(ref);
}

}  // namespace

std::vector<std::string> SimAccessibilityService::requests_on(int element) const {
  std::vector<std::string> names;
  for (const SimRequest& request : requests) {
    if (request.element == element) names.push_back(request.what);
  }
  return names;
}

// Unlike checked_element, this does not count an unknown reference as an error, so tests can
// inspect a reference freely.
int SimAccessibilityService::element_of(ElementRef element) const {
  const auto found = elements_.find(token_of(element));
  return found == elements_.end() ? kSimNoElement : found->second;
}

ElementRef SimAccessibilityService::create_system_wide_element() {
  if (fail_system_wide) return nullptr;
  return new_element_ref(SimDesktop::kSystemWide);
}

void SimAccessibilityService::watch_input_effects(ElementRef system_wide) {
  record(checked_element(system_wide), "watch-input-effects");
}

void SimAccessibilityService::wait_for_input_effects(ElementRef system_wide) {
  record(checked_element(system_wide), "wait-for-input-effects");
}

// Only logged; the limit that record enforces comes from set_request_deadline alone.
void SimAccessibilityService::set_messaging_timeout(ElementRef, float seconds) {
  messaging_timeouts.push_back(seconds);
}

void SimAccessibilityService::set_request_deadline(ElementRef system_wide, double milliseconds) {
  checked_element(system_wide);
  request_deadlines.push_back(milliseconds);
  // Each call replaces the previous deadline, and a non-finite value leaves none. With the clock
  // at 2000 us, 50 ms gives 52000 us; a negative time counts as zero, so the deadline is the
  // present moment.
  deadline_us_.reset();
  if (std::isfinite(milliseconds)) {
    deadline_us_ = static_cast<double>(clock_.now_us) + std::max(milliseconds, 0.0) * 1000.0;
  }
}

ElementRef SimAccessibilityService::copy_element_at_position(ElementRef system_wide, float x,
                                                             float y) {
  // The request is logged and paid for before the injected failure is looked at, so a failing hit
  // test still costs time.
  if (!record(checked_element(system_wide), "hit-test")) return nullptr;
  if (fail_element_at_position) return nullptr;
  const int found = desktop.element_at(Point{x, y});
  return found == kSimNoElement ? nullptr : new_element_ref(found);
}

ElementRef SimAccessibilityService::copy_window_at_position(ElementRef system_wide, float x,
                                                            float y) {
  // When the service cannot tell the window, the short circuit skips record: nothing is logged and
  // no time passes.
  if (!tells_window_at_position || !record(checked_element(system_wide), "window-at")) {
    return nullptr;
  }
  const int found = desktop.element_at(Point{x, y});
  const int window = found == kSimNoElement ? kSimNoElement : desktop.window_of(found);
  return window == kSimNoElement ? nullptr : new_element_ref(window);
}

bool SimAccessibilityService::element_covered_at(ElementRef element, float x, float y) {
  const int target = checked_element(element);
  // The result of record is ignored, so the answer is still computed when the deadline cuts the
  // request short; only the clock is held at the limit.
  record(target, "covered-test");
  const int found = desktop.element_at(Point{x, y});
  // With no element at the point there is nothing on top, so it counts as uncovered.
  if (found == kSimNoElement) return false;
  return desktop.window_of(found) != desktop.window_of(target);
}

bool SimAccessibilityService::copy_attribute_value(ElementRef element, std::string_view name,
                                                   ValueRef* value) {
  *value = nullptr;
  const int id = checked_element(element);
  // Comes before the checks below, so requests on dead references and on failing attributes also
  // appear in the log and take time.
  if (!record(id, std::string(name))) return false;
  if (id == kSimNoElement) return false;
  if (failing_attributes.count(name) != 0) return false;
  SimAttribute attribute = desktop.read(id, name);
  if (attribute.value) *value = new_value_ref(std::move(*attribute.value));
  // If the desktop supplies a value but reports failure, the caller gets false together with a
  // live reference that it still has to release.
  return attribute.ok && *value != nullptr;
}

ValueKind SimAccessibilityService::value_kind(ValueRef value) {
  const SimValue* held = lookup(value);
  return held == nullptr ? ValueKind::other : held->kind;
}

bool SimAccessibilityService::copy_string_value(ValueRef value, std::string* text) {
  const SimValue* held = lookup(value);
  if (held == nullptr || held->kind != ValueKind::string) return false;
  *text = held->text;
  return true;
}

ElementRef SimAccessibilityService::copy_element_value(ValueRef value) {
  const SimValue* held = lookup(value);
  if (held == nullptr || held->kind != ValueKind::element) return nullptr;
  // The new reference is independent of the value, so the two are released separately, in either
  // order.
  return new_element_ref(held->element);
}

std::size_t SimAccessibilityService::array_count(ValueRef value) {
  const SimValue* held = lookup(value);
  if (held == nullptr || held->kind != ValueKind::array) return 0;
  return held->elements.size();
}

ElementRef SimAccessibilityService::copy_array_element(ValueRef value, std::size_t index) {
  const SimValue* held = lookup(value);
  if (held == nullptr || held->kind != ValueKind::array || index >= held->elements.size()) {
    return nullptr;
  }
  const int member = held->elements[index];
  // A negative member gives null although the index is in range, so callers must check each
  // element and not just the count.
  return member < 0 ? nullptr : new_element_ref(member);
}

bool SimAccessibilityService::point_value(ValueRef value, Point* point) {
  const SimValue* held = lookup(value);
  if (held == nullptr || held->kind != ValueKind::point) return false;
  *point = held->point;
  return true;
}

bool SimAccessibilityService::size_value(ValueRef value, Size* size) {
  const SimValue* held = lookup(value);
  if (held == nullptr || held->kind != ValueKind::size) return false;
  *size = held->size;
  return true;
}

bool SimAccessibilityService::boolean_value(ValueRef value, bool* flag) {
  const SimValue* held = lookup(value);
  if (held == nullptr || held->kind != ValueKind::boolean) return false;
  *flag = held->flag;
  return true;
}

// Compares the elements behind the references, so two different tokens for one element are equal.
// A dead first reference is equal to nothing, not even itself.
bool SimAccessibilityService::elements_equal(ElementRef a, ElementRef b) {
  const int first = checked_element(a);
  return first != kSimNoElement && first == checked_element(b);
}

// Retaining hands out a new token instead of raising a count, so the original and the result each
// need their own release.
ElementRef SimAccessibilityService::retain_element(ElementRef element) {
  const int id = checked_element(element);
  return id == kSimNoElement ? nullptr : new_element_ref(id);
}

void SimAccessibilityService::release_element(ElementRef element) {
  if (elements_.erase(token_of(element)) == 0) ++reference_errors;
}

void SimAccessibilityService::release_value(ValueRef value) {
  if (values_.erase(token_of(value)) == 0) ++reference_errors;
}

ElementRef SimAccessibilityService::new_element_ref(int element) {
  // Elements and values draw from one counter that starts at 1 and only goes up. No token is null,
  // and none is reused, so a use after release cannot hit a newer entry by chance.
  const std::uintptr_t token = next_token_++;
  elements_.emplace(token, element);
  return reinterpret_cast<ElementRef>(token);
}

ValueRef SimAccessibilityService::new_value_ref(SimValue value) {
  const std::uintptr_t token = next_token_++;
  values_.emplace(token, std::move(value));
  return reinterpret_cast<ValueRef>(token);
}

int SimAccessibilityService::checked_element(ElementRef element) {
  const int id = element_of(element);
  if (id == kSimNoElement) ++reference_errors;
  return id;
}

const SimValue* SimAccessibilityService::lookup(ValueRef value) {
  const auto found = values_.find(token_of(value));
  if (found == values_.end()) {
    ++reference_errors;  // a value used after release, or never handed out
    return nullptr;
  }
  // Map nodes stay in place when others are added, so the pointer holds until this value is
  // released.
  return &found->second;
}

bool SimAccessibilityService::record(int element, std::string what) {
  requests.push_back(SimRequest{element, std::move(what)});
  std::uint64_t cost_us = request_cost_us;
  // Ids outside the desktop's nodes, such as that of a dead reference, pay only the common cost.
  if (element >= 0 && element < desktop.size()) cost_us += desktop.node(element).request_cost_us;
  const double end_us = static_cast<double>(clock_.now_us + cost_us);
  // With the clock at 1000 us and a cost of 300 + 200, the request ends at 1500. A deadline of
  // 1400 stops the clock there and fails it; a deadline of 1500 lets it pass, since only a later
  // end is refused.
  if (deadline_us_ && end_us > *deadline_us_) {
    // The max keeps the clock from running backwards when the deadline has already passed.
    clock_.now_us = std::max(clock_.now_us, static_cast<std::uint64_t>(*deadline_us_));
    return false;
  }
  clock_.now_us += cost_us;
  return true;
}

}  // namespace tapdeck
