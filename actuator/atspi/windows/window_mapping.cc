#include "atspi/windows/window_mapping.h"

#include <cmath>

namespace tapdeck::atspi {
namespace {

// Title bars and borders of the window manager, resize borders of the toolkit.
constexpr std::int32_t kMaxEdgeDistance = 48;

// Resize borders are a few pixels; anything larger is no margin but a
// window of another size.
constexpr std::int32_t kMaxEvenMargin = 32;
constexpr double kSmallestScale = 1.5;
constexpr double kScaleStep = 0.25;

// The margins of a window of `width` x `height` device pixels drawn centred
// in the X window `client` (GTK's resize borders when no compositor draws
// shadows and GTK publishes no frame extents).
FrameExtents even_margins(std::int32_t width, std::int32_t height, const ClientWindow& client) {
  const std::int32_t extra_width = static_cast<std::int32_t>(client.width) - width;
  const std::int32_t extra_height = static_cast<std::int32_t>(client.height) - height;
  if (width <= 0 || height <= 0 || extra_width < 0 || extra_height < 0 ||
      extra_width > 2 * kMaxEvenMargin || extra_height > 2 * kMaxEvenMargin) {
    return FrameExtents{};
  }
  return FrameExtents{extra_width / 2, extra_width - extra_width / 2, extra_height / 2,
                      extra_height - extra_height / 2};
}

std::optional<std::int32_t> edge_distance(double a, double b) {
  const double distance = std::fabs(a - b);
  if (distance > kMaxEdgeDistance) return std::nullopt;
  return static_cast<std::int32_t>(std::lround(distance));
}

// The published margins, unless the window reports the size of the whole
// client window, margins included (GTK 3 on GNOME Shell reports extents
// relative to its buffer, shadows and all; GTK 4 relative to the frame inside).
FrameExtents published_margins(const Extents& frame, const ClientWindow& client,
                               const FrameExtents& published, double scale) {
  const double reported_width = frame.width * scale;
  const double inner_width = static_cast<double>(client.width) - published.left - published.right;
  const bool whole =
      std::fabs(reported_width - client.width) < std::fabs(reported_width - inner_width);
  return whole ? FrameExtents{} : published;
}

}  // namespace

std::optional<std::int32_t> fit_distance(const Extents& frame, const ClientWindow& client,
                                         bool window_relative) {
  if (frame.width <= 0 || frame.height <= 0) return std::nullopt;
  const double scale = scale_between(frame.width, static_cast<std::int32_t>(client.width));
  const double left = window_relative ? client.root_x : frame.x * scale;
  const double top = window_relative ? client.root_y : frame.y * scale;
  const double edges[4][2] = {
      {left, static_cast<double>(client.root_x)},
      {top, static_cast<double>(client.root_y)},
      {left + frame.width * scale, static_cast<double>(client.root_x) + client.width},
      {top + frame.height * scale, static_cast<double>(client.root_y) + client.height},
  };
  std::int32_t total = 0;
  for (const auto& edge : edges) {
    const std::optional<std::int32_t> distance = edge_distance(edge[0], edge[1]);
    if (!distance) return std::nullopt;
    total += *distance;
  }
  return total;
}

double scale_between(std::int32_t reported, std::int32_t device) {
  if (reported <= 0 || device <= 0) return 1;
  const double ratio = static_cast<double>(device) / reported;
  if (ratio < kSmallestScale - kScaleStep / 2) return 1;
  return std::round(ratio / kScaleStep) * kScaleStep;
}

bool draws_own_shadow(const Extents& frame, const ClientWindow& client) {
  return frame.width > static_cast<std::int64_t>(client.width) &&
         frame.height > static_cast<std::int64_t>(client.height);
}

FrameExtents shadow_margins(const Extents& frame, const ClientWindow& client,
                            std::int32_t content_x, std::int32_t content_y) {
  const std::int32_t right = frame.width - static_cast<std::int32_t>(client.width) - content_x;
  const std::int32_t bottom = frame.height - static_cast<std::int32_t>(client.height) - content_y;
  return FrameExtents{-content_x, -right, -content_y, -bottom};
}

WindowMapping map_window(const Extents& frame, const ClientWindow& client,
                         const std::optional<FrameExtents>& published, bool window_relative) {
  const FrameExtents known = published.value_or(FrameExtents{});
  const std::int32_t inner_width =
      static_cast<std::int32_t>(client.width) - known.left - known.right;
  WindowMapping mapping;
  mapping.scale = scale_between(frame.width, inner_width);
  if (!window_relative) return mapping;
  const FrameExtents margins =
      published ? published_margins(frame, client, *published, mapping.scale)
                : even_margins(static_cast<std::int32_t>(std::lround(frame.width * mapping.scale)),
                               static_cast<std::int32_t>(std::lround(frame.height * mapping.scale)),
                               client);
  mapping.origin_x = client.root_x + margins.left;
  mapping.origin_y = client.root_y + margins.top;
  return mapping;
}

}  // namespace tapdeck::atspi
