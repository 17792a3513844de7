#include "windows/sway/sway_window_source.h"

#include <cstdlib>

namespace desktop {

std::unique_ptr<SwayWindowSource> SwayWindowSource::open() {
  auto source = std::make_unique<SwayWindowSource>();
  if (!source->ipc_.connect(std::getenv("SWAYSOCK"))) return nullptr;
  return source;
}

bool SwayWindowSource::read_tree() {
  const bool answered = (ipc_.connected() || ipc_.connect(std::getenv("SWAYSOCK"))) &&
                        ipc_.request(kSwayGetTree, {}, &reply_);
  if (!answered) {
    last_reply_.clear();
    tree_ = SwayTree{};
    return false;
  }
  if (reply_ == last_reply_) return true;
  tree_ = read_sway_tree(reply_).value_or(SwayTree{});
  last_reply_.swap(reply_);
  return true;
}

std::vector<WindowFacts> SwayWindowSource::windows() {
  if (!read_tree()) return {};
  return tree_.windows;
}

std::optional<WindowFacts> SwayWindowSource::window(std::uint32_t id) {
  if (!read_tree()) return std::nullopt;
  const WindowFacts* found = find_sway_window(tree_, id);
  if (found == nullptr) return std::nullopt;
  return *found;
}

}  // namespace desktop
