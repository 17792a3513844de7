/*
 * Performs a pointer action on the control that a piece of text names, or at the given point when
 * no control matches. run_smart_action() sets the time limit and the target, search_windows()
 * searches up to two windows, and act_and_report() acts and then writes one result line. They
 * share a SearchRun, which carries the point, the deadline and the target into the search and the
 * best match and nearby labels out of it. Without a system-wide element there is no search, and a
 * shorter line is written.
 */
#include "smart_action.h"

#include <array>
#include <optional>
#include <string>

#include "chosen_control.h"
#include "owned_ref.h"
#include "reports.h"
#include "target_search.h"
#include "unicode_text.h"

namespace tapdeck {
namespace {

// Bounds the walk in copy_window_under_point(), so a very deep or circular parent chain still
// ends.
constexpr int kMaxWalkSteps = 38;

struct Keyword {
  std::string_view text;
  // What the keyword says beyond "a text input": kept in the words tried against text inputs.
  std::string_view meaning;
};

// Order matters: words_beside_keyword() replaces the first entry of the table that occurs, not the
// first one in the target. "search box input" therefore loses "input" and keeps "search box". The
// array size has to follow the entries, since one entry too few would leave an empty keyword at
// the end.
constexpr std::array<Keyword, 21> keywords = {{{"输入框", ""},
                                               {"搜索框", "搜索"},
                                               {"文本框", ""},
                                               {"输入栏", ""},
                                               {"搜索栏", "搜索"},
                                               {"文字框", ""},
                                               {"輸入框", ""},
                                               {"搜尋框", "搜尋"},
                                               {"文字欄", ""},
                                               {"搜索欄", "搜索"},
                                               {"搜尋欄", "搜尋"},
                                               {"input", ""},
                                               {"textbox", ""},
                                               {"text box", ""},
                                               {"text field", ""},
                                               {"search box", "search"},
                                               {"search field", "search"},
                                               {"search bar", "search"},
                                               {"입력", ""},
                                               {"검색창", "검색"},
                                               {"텍스트 필드", ""}}};

// Words that add nothing to what a person names ("the search box").
constexpr std::array<std::u32string_view, 3> articles = {U"the ", U"a ", U"an "};

// One space between words, none at either end.
std::u32string tidy_spaces(const std::u32string& text) {
  std::u32string tidy;
  for (const char32_t code_point : text) {
    // Drops a space at the start or after another space, so at most one is left at the end for the
    // check below.
    if (code_point == U' ' && (tidy.empty() || tidy.back() == U' ')) continue;
    tidy.push_back(code_point);
  }
  if (!tidy.empty() && tidy.back() == U' ') tidy.pop_back();
  return tidy;
}

// The target with its first keyword replaced by what that keyword means, without a leading
// article; empty when nothing is left.
std::u32string words_beside_keyword(const std::u32string& folded_target) {
  for (const Keyword& keyword : keywords) {
    const std::u32string folded_keyword = fold_for_reading(keyword.text);
    const std::size_t at = folded_target.find(folded_keyword);
    if (at == std::u32string::npos) continue;
    std::u32string words = folded_target;
    // "an input for notes" becomes "an  for notes" here, "an for notes" once tidied, and "for
    // notes" without its article. "the search field" becomes "the search" and then "search".
    words.replace(at, folded_keyword.size(), fold_for_reading(keyword.meaning));
    words = tidy_spaces(words);
    for (const std::u32string_view article : articles) {
      if (words.size() > article.size() && words.starts_with(article)) {
        words.erase(0, article.size());
      }
    }
    return words;
  }
  return {};
}

// An empty optional compares unequal to a string, so an element whose role could not be read is no
// pane.
bool is_pane_role(const std::optional<std::string>& role) {
  return role == "AXWebArea" || role == "AXScrollArea";
}

// Empty when either read gives no element; the application's reference is held only until its
// window has been read.
OwnedElement copy_focused_window(AccessibilityService& ax, ElementRef system_wide) {
  OwnedElement application = copy_element_attribute(ax, system_wide, kAXFocusedApplication);
  if (!application) return OwnedElement();
  return copy_element_attribute(ax, application.get(), kAXFocusedWindow);
}

void search_windows(ActuatorPlatform& platform, ElementRef system_wide, SearchRun& run) {
  AccessibilityService& ax = platform.accessibility();
  // The clock is tested before each element; a request waits no longer than the deadline.
  ax.set_request_deadline(system_wide, run.deadline_ms - platform.monotonic_milliseconds());
  // Only a text-input target needs the pane under the point, which takes a hit test: for
  // the others the window is enough, and the walk starts sooner.
  OwnedElement under_point;
  if (!run.wants_text_input) {
    // May come back empty, in which case the hit test below still gets its chance to find the
    // window.
    under_point =
        OwnedElement(ax, ax.copy_window_at_position(system_wide, static_cast<float>(run.x),
                                                    static_cast<float>(run.y)));
  }
  if (!under_point) {
    // Walks up from the element that was hit and fills run.point_pane on the way, so this has to
    // come before the trees are searched.
    under_point = copy_window_under_point(ax, system_wide, run.x, run.y, &run.point_pane);
  }
  OwnedElement focused = copy_focused_window(ax, system_wide);
  if (under_point) {
    search_tree(platform, under_point.get(), run);
    // The focused window is a second choice, searched only when the first gave no match. The two
    // references may name the same window, so the elements are compared to avoid searching it
    // twice.
    if (!run.best.element && focused && !ax.elements_equal(focused.get(), under_point.get())) {
      search_tree(platform, focused.get(), run);
    }
  } else if (focused) {
    search_tree(platform, focused.get(), run);
  }
  // Releases the pane once the trees have been searched; the steps below run without it.
  run.point_pane = OwnedElement();
  // These steps work on the finished run, so they come after both windows had their turn.
  prefer_titled_control(ax, run);
  pass_label_to_control_beside(ax, run);
  if (run.wants_text_input) pass_container_to_sole_input(platform, run);
}

// The line of a run that could not reach the Accessibility service at all: the click
// command's line.
void write_coordinate_fallback(ActuatorPlatform& platform, const char* action, double x, double y) {
  std::string line;
  write_click_line(action, x, y, line);
  platform.write_output(line);
}

// Performs the action at (x, y) and writes the smart result line; `frame` is the matched
// element's frame, or null on the coordinate path.
int act_and_report(ActuatorPlatform& platform, ElementRef system_wide, pointer_kind kind,
                   const char* action, bool pause, const Rect* frame, const SearchRun& run,
                   double x, double y) {
  // A failed action ends here, before anything is written, so exit status 1 comes with empty
  // output.
  if (perform_pointer(platform, kind, x, y) != 0) return 1;
  if (pause) platform.sleep_microseconds(kPauseBeforeSmartReportUs);
  // Set after the action and the pause, so neither uses up the time for the report. It also
  // replaces the search's deadline, which may already have passed.
  platform.accessibility().set_request_deadline(system_wide, kReportTimeMs);
  std::string line;
  // The frame pointer alone decides between "accessibility" with a match and "coordinate" without
  // one.
  write_result(platform.accessibility(), system_wide, action,
               frame != nullptr ? "accessibility" : "coordinate", frame != nullptr ? 1 : 0, frame,
               run.nearby, x, y, line);
  platform.write_output(line);
  return 0;
}

}  // namespace

OwnedElement copy_window_under_point(AccessibilityService& ax, ElementRef system_wide, double x,
                                     double y, OwnedElement* pane) {
  OwnedElement current(
      ax, ax.copy_element_at_position(system_wide, static_cast<float>(x), static_cast<float>(y)));
  if (!current) return OwnedElement();
  for (int step = 0;; ++step) {
    const std::optional<std::string> role = copy_string_attribute(ax, current.get(), kAXRole);
    if (role == "AXWindow") return current;
    // The first pane met is the nearest one, so a later one does not replace it. It needs a
    // reference of its own because current gives up its reference when the walk moves on.
    if (!*pane && is_pane_role(role)) *pane = OwnedElement(ax, ax.retain_element(current.get()));
    OwnedElement parent = copy_element_attribute(ax, current.get(), kAXParent);
    // Leaves current on the last element reached, which is then asked for its AXWindow.
    if (!parent) break;
    current = std::move(parent);
    // Tested after moving up: at step 39 the role of the 39th ancestor has been read, current
    // becomes the 40th, and the walk stops without reading that one's role.
    if (step > kMaxWalkSteps) break;
  }
  return copy_element_attribute(ax, current.get(), kAXWindow);
}

bool target_wants_text_input(std::string_view target) {
  const std::u32string folded_target = fold_for_reading(target);
  for (const Keyword& keyword : keywords) {
    // A keyword may stand anywhere, even inside a longer word: "Inputs" counts because it contains
    // "input".
    if (contains_folded(folded_target, fold_for_reading(keyword.text))) return true;
  }
  return false;
}

SearchTarget read_search_target(std::string_view target) {
  SearchTarget search_target{std::string(target), fold_for_reading(target), {}};
  // For other targets input_words stays empty.
  if (target_wants_text_input(target)) {
    search_target.input_words = words_beside_keyword(search_target.folded);
  }
  return search_target;
}

int run_smart_action(ActuatorPlatform& platform, const SmartRequest& request) {
  // Binds by position, so the names must keep the order of the members of SmartRequest.
  const auto& [kind, action, pause, x, y, target] = request;
  AccessibilityService& ax = platform.accessibility();
  OwnedElement system_wide(ax, ax.create_system_wide_element());
  if (!system_wide) {
    // Without the service nothing can be searched or read back, so the action goes straight to the
    // point and the pause is left out.
    if (perform_pointer(platform, kind, x, y) != 0) return 1;
    write_coordinate_fallback(platform, action, x, y);
    return 0;
  }
  ax.set_messaging_timeout(system_wide.get(), kMessagingTimeoutSeconds);
  SearchRun run;
  run.x = x;
  run.y = y;
  // A null target is treated like an empty one.
  const std::string_view text = target != nullptr ? target : "";
  // Empty text or invalid UTF-8 skips the search, leaving no match and no nearby labels; the
  // action then happens at the point.
  if (read_utf8(text) && !text.empty()) {
    // Fixed before the window lookups, so their time counts against the search.
    run.deadline_ms = platform.monotonic_milliseconds() + kSearchTimeMs;
    run.target = read_search_target(text);
    run.wants_text_input = target_wants_text_input(text);
    search_windows(platform, system_wide.get(), run);
  }
  if (run.best.element) {
    const Rect frame = run.best.frame;
    const Rect& visible = run.best.visible;
    // Aims at the middle of the visible part, while the whole frame is reported. A button from y
    // 260 to 340 in a pane that ends at 300 is visible for 40 and is hit at y 280, not 300.
    const double mid_x = visible.origin.x + visible.size.width / 2;
    const double mid_y = visible.origin.y + visible.size.height / 2;
    return act_and_report(platform, system_wide.get(), kind, action, pause, &frame, run, mid_x,
                          mid_y);
  }
  return act_and_report(platform, system_wide.get(), kind, action, pause, nullptr, run, x, y);
}

}  // namespace tapdeck
