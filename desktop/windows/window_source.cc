#include "windows/window_source.h"

namespace desktop {

// The generic answers read the whole list; a source with a cheaper question
// for one of them overrides it.

std::optional<WindowFacts> WindowSource::window_at(std::int32_t x, std::int32_t y) {
  for (WindowFacts& facts : windows()) {
    if (facts.shown.value_or(true) && facts.content.contains(x, y)) return std::move(facts);
  }
  return std::nullopt;
}

std::optional<WindowFacts> WindowSource::focused_window() {
  for (WindowFacts& facts : windows()) {
    if (facts.focused) return std::move(facts);
  }
  return std::nullopt;
}

std::vector<WindowFacts> WindowSource::windows_of(std::uint32_t pid) {
  std::vector<WindowFacts> found;
  for (WindowFacts& facts : windows()) {
    if (facts.pid == pid) found.push_back(std::move(facts));
  }
  return found;
}

}  // namespace desktop
