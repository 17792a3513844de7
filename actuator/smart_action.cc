#include "smart_action.h"

#include <array>
#include <optional>
#include <string>

#include "json_text.h"
#include "owned_ref.h"
#include "reports.h"
#include "target_search.h"
#include "unicode_text.h"

namespace tapdeck {
namespace {

constexpr int kMaxWalkSteps = 38;

constexpr std::array<std::string_view, 21> keywords = {
    "输入框",     "搜索框",     "文本框",       "输入栏",     "搜索栏", "文字框",  "輸入框",
    "搜尋框",     "文字欄",     "搜索欄",       "搜尋欄",     "input",  "textbox", "text box",
    "text field", "search box", "search field", "search bar", "입력",   "검색창",  "텍스트 필드"};

// Hit-tests the point and walks up to the nearest window; when the walk finds none, the
// AXWindow attribute of where it stopped decides.
OwnedElement copy_window_under_point(AccessibilityService& ax, ElementRef system_wide, double x,
                                     double y) {
  OwnedElement current(
      ax, ax.copy_element_at_position(system_wide, static_cast<float>(x), static_cast<float>(y)));
  if (!current) return OwnedElement();
  for (int step = 0;; ++step) {
    if (copy_string_attribute(ax, current.get(), kAXRole) == "AXWindow") return current;
    OwnedElement parent = copy_element_attribute(ax, current.get(), kAXParent);
    if (!parent) break;
    current = std::move(parent);
    if (step > kMaxWalkSteps) break;
  }
  return copy_element_attribute(ax, current.get(), kAXWindow);
}

OwnedElement copy_focused_window(AccessibilityService& ax, ElementRef system_wide) {
  OwnedElement application = copy_element_attribute(ax, system_wide, kAXFocusedApplication);
  if (!application) return OwnedElement();
  return copy_element_attribute(ax, application.get(), kAXFocusedWindow);
}

void search_windows(ActuatorPlatform& platform, ElementRef system_wide, SearchRun& run) {
  AccessibilityService& ax = platform.accessibility();
  OwnedElement under_point = copy_window_under_point(ax, system_wide, run.x, run.y);
  OwnedElement focused = copy_focused_window(ax, system_wide);
  if (under_point) {
    search_tree(platform, under_point.get(), run);
    if (!run.best.element && focused && !ax.elements_equal(focused.get(), under_point.get())) {
      search_tree(platform, focused.get(), run);
    }
  } else if (focused) {
    search_tree(platform, focused.get(), run);
  }
}

// The line of a run that could not reach the Accessibility service at all.
void write_coordinate_fallback(ActuatorPlatform& platform, const char* action, double x, double y) {
  std::string line = "{\"action\":\"";
  line += action;
  line += "\",\"method\":\"coordinate\",\"matched\":false,\"x\":";
  write_json_number(line, "%.2f", x);
  line += ",\"y\":";
  write_json_number(line, "%.2f", y);
  line += ",\"hit\":null}\n";
  platform.write_output(line);
}

// Performs the action at (x, y) and writes the smart result line; `frame` is the matched
// element's frame, or null on the coordinate path.
int act_and_report(ActuatorPlatform& platform, ElementRef system_wide, pointer_kind kind,
                   const char* action, bool pause, const Rect* frame, const SearchRun& run,
                   double x, double y) {
  if (perform_pointer(platform, kind, x, y) != 0) return 1;
  if (pause) platform.sleep_microseconds(kPauseBeforeSmartReportUs);
  std::string line;
  write_result(platform.accessibility(), system_wide, action,
               frame != nullptr ? "accessibility" : "coordinate", frame != nullptr ? 1 : 0, frame,
               run.nearby, x, y, line);
  platform.write_output(line);
  return 0;
}

}  // namespace

bool target_wants_text_input(std::string_view target) {
  const std::u32string folded_target = fold_case(target);
  for (const std::string_view keyword : keywords) {
    if (contains_folded(folded_target, fold_case(keyword))) return true;
  }
  return false;
}

int run_smart_action(ActuatorPlatform& platform, const SmartRequest& request) {
  const auto& [kind, action, pause, x, y, target] = request;
  AccessibilityService& ax = platform.accessibility();
  OwnedElement system_wide(ax, ax.create_system_wide_element());
  if (!system_wide) {
    if (perform_pointer(platform, kind, x, y) != 0) return 1;
    write_coordinate_fallback(platform, action, x, y);
    return 0;
  }
  ax.set_messaging_timeout(system_wide.get(), kMessagingTimeoutSeconds);
  SearchRun run;
  run.x = x;
  run.y = y;
  const std::string_view text = target != nullptr ? target : "";
  if (read_utf8(text) && !text.empty()) {
    run.deadline_ms = platform.monotonic_milliseconds() + kSearchTimeMs;
    run.target = SearchTarget{std::string(text), fold_case(text)};
    run.wants_text_input = target_wants_text_input(text);
    search_windows(platform, system_wide.get(), run);
  }
  if (run.best.element) {
    const Rect frame = run.best.frame;
    const double mid_x = frame.origin.x + frame.size.width / 2;
    const double mid_y = frame.origin.y + frame.size.height / 2;
    return act_and_report(platform, system_wide.get(), kind, action, pause, &frame, run, mid_x,
                          mid_y);
  }
  return act_and_report(platform, system_wide.get(), kind, action, pause, nullptr, run, x, y);
}

}  // namespace tapdeck
