#pragma once

// sway's windows, from its window tree over $SWAYSOCK (sway_tree.h says how
// it is read). sway sends no event when a window is moved or resized by a
// command or by the user's pointer, so every question asks for the tree; the
// reply is parsed only when its bytes differ from the last one, so a poll in
// which nothing on the desktop changed costs one exchange on the socket and
// a comparison. A lost connection reads as no windows and is opened again at
// the next question.

#include <memory>
#include <string>

#include "windows/sway/sway_ipc.h"
#include "windows/sway/sway_tree.h"
#include "windows/window_source.h"

namespace desktop {

class SwayWindowSource : public WindowSource {
 public:
  // Null when $SWAYSOCK cannot be reached now.
  static std::unique_ptr<SwayWindowSource> open();

  std::vector<WindowFacts> windows() override;
  std::optional<WindowFacts> window(std::uint32_t id) override;

 private:
  // The tree as it is now, in tree_; false when sway does not answer.
  bool read_tree();

  SwayIpc ipc_;
  std::string reply_;
  std::string last_reply_;
  SwayTree tree_;
};

}  // namespace desktop
