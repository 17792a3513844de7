/*
 * Looks a window up by id through the X11 reader and copies its description into the desktop
 * facts. An id the reader can't describe gives nullopt, while missing bounds or a missing layer
 * leave that field at its default.
 */
#include "x11/x11_tracker_window_source.h"

namespace paneprobe {

std::optional<desktop::WindowFacts> X11TrackerWindowSource::window(std::uint32_t id) {
  std::optional<WindowDescription> description = x11_.describe_window(id);
  if (!description) return std::nullopt;
  desktop::WindowFacts facts;
  facts.id = id;
  facts.x11_id = id;
  if (const std::optional<WindowBounds>& bounds = description->bounds) {
    // The casts cut fractions toward zero: 10.7 becomes 10.
    facts.frame = desktop::ScreenRect{
        static_cast<std::int32_t>(bounds->x), static_cast<std::int32_t>(bounds->y),
        static_cast<std::int32_t>(bounds->width), static_cast<std::int32_t>(bounds->height)};
  }
  facts.shown = description->on_screen;
  facts.opacity = description->alpha;
  if (description->layer) facts.layer = static_cast<std::int32_t>(*description->layer);
  return facts;
}

}  // namespace paneprobe
