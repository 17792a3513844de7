#pragma once

// What a person sees of the window under a point: its shown elements that carry a label or
// that can be acted on, in reading order. The walk is the smart search's, with its rules of
// what is on screen, its budget and its deadline.

#include <optional>
#include <string>
#include <vector>

#include "platform.h"

namespace tapdeck {

// Elements whose tops differ by at most this much read as one row, left to right.
inline constexpr double kSameRowTolerance = 8;

struct ListedElement {
  std::string role;
  std::string label;
  // The element's own frame, as the smart commands' lines report it.
  Rect frame;
};

struct ElementList {
  bool has_window = false;
  std::string window_title;
  Rect window_frame;
  std::vector<ListedElement> elements;
  // The budget or the deadline ended the walk before every element was examined.
  bool truncated = false;
};

// AXButton, AXLink, a menu item, a check box, a radio button (tabs too), a text input, a
// combo box, a slider or an incrementor.
bool is_listed_role(const std::optional<std::string>& role);

// Reading order: rows top to bottom, an element joining the row of the element above when
// its top is within kSameRowTolerance of that row's first top; each row left to right.
void sort_reading_order(std::vector<ListedElement>& elements);

// The window under (x, y) and what it shows, within kSearchBudget elements and kSearchTimeMs.
ElementList list_elements(ActuatorPlatform& platform, double x, double y);

// {"action":"elements","window":...,"elements":[...]} with "truncated":true when cut short;
// newline included.
void write_elements_line(const ElementList& list, std::string& out);

// The elements command: writes its line and returns 0.
int run_elements(ActuatorPlatform& platform, double x, double y);

}  // namespace tapdeck
