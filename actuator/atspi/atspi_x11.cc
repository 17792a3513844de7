/*
 * Opens an X11 window source and answers the X-only questions through it; an object exists only
 * once its source has connected.
 */
#include "atspi/atspi_x11.h"

namespace tapdeck::atspi {

std::unique_ptr<X11Windows> X11Windows::open() {
  auto source = std::make_unique<desktop::X11WindowSource>();
  if (!source->connect()) return nullptr;
  // Taken before the move empties source; the base then owns what it points to.
  desktop::X11WindowSource* x11 = source.get();
  return std::unique_ptr<X11Windows>(new X11Windows(std::move(source), x11));
}

std::optional<std::string> X11Windows::root_text_property(const char* name) {
  return x11_->root_text_property(name);
}

std::optional<FrameExtents> X11Windows::gtk_frame_extents(std::uint32_t window) {
  std::optional<desktop::FrameExtents> extents = x11_->gtk_frame_extents(window);
  if (!extents) return std::nullopt;
  return FrameExtents{extents->left, extents->right, extents->top, extents->bottom};
}

}  // namespace tapdeck::atspi
