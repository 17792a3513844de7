#pragma once

// How the coordinates an application reports for one of its windows map to
// the device pixels of the root window, which X and XTest use. Toolkits
// report logical pixels: GTK 3 at GDK_SCALE=2 and Qt at QT_SCALE_FACTOR=2
// give half the device coordinates; GTK 4 reports coordinates relative to
// its window, which sits inside its X window past the margins of its own
// decorations.

#include <cstdint>
#include <optional>
#include <utility>

#include "atspi/bus/protocol.h"
#include "atspi/windows/desktop_windows.h"

namespace tapdeck::atspi {

// device = origin + reported * scale, on each axis.
struct WindowMapping {
  double origin_x = 0;
  double origin_y = 0;
  double scale = 1;

  double device_x(double reported) const { return origin_x + reported * scale; }
  double device_y(double reported) const { return origin_y + reported * scale; }
  double reported_x(double device) const { return (device - origin_x) / scale; }
  double reported_y(double device) const { return (device - origin_y) / scale; }
};

// The mapping of a window whose extents, as its application reports them,
// are `frame`, shown in the X window `client`, which has the published frame
// extents `published` (GTK's _GTK_FRAME_EXTENTS). `window_relative`: the
// application reports coordinates relative to the window (GTK 4).
WindowMapping map_window(const Extents& frame, const ClientWindow& client,
                         const std::optional<FrameExtents>& published, bool window_relative);

// Whether a window-relative window whose extents are `frame` is larger than
// the compositor's frame `client`: a toolkit that draws its own shadow (GTK 3
// with a header bar on Wayland) reports extents relative to its whole
// surface, while the compositor's frame leaves the shadow out.
bool draws_own_shadow(const Extents& frame, const ClientWindow& client);
// The margins of such a window as map_window takes them (negative: the
// surface reaches past the frame). The visible window starts where its
// top-left child does: (content_x, content_y) is the smallest origin of the
// children of `frame`, in the same coordinates.
FrameExtents shadow_margins(const Extents& frame, const ClientWindow& client,
                            std::int32_t content_x, std::int32_t content_y);

// How far the window whose extents are `frame` lies from the X window
// `client`, in device pixels (the sum of the distances of the four edges; of
// the two sizes for a window-relative `frame`), or nothing when it cannot be
// the window shown there: an accessible window may count the window
// manager's title bar and borders, or leave out the margins of decorations
// drawn by the toolkit, but no more.
std::optional<std::int32_t> fit_distance(const Extents& frame, const ClientWindow& client,
                                         bool window_relative);

// Keeps, of the candidates offered, the one that fits best: the smallest
// distance, and among equal ones the one titled alike.
template <typename Candidate>
class BestFit {
 public:
  void offer(Candidate* candidate, std::optional<std::int32_t> distance, bool same_title) {
    if (!distance) return;
    const std::pair<std::int32_t, bool> fit{*distance, !same_title};
    if (best_ == nullptr || fit < fit_) {
      best_ = candidate;
      fit_ = fit;
    }
  }
  Candidate* best() const { return best_; }

 private:
  Candidate* best_ = nullptr;
  std::pair<std::int32_t, bool> fit_;
};

// The scale factor between a window's reported size and the size it takes
// on the root: 1 unless the device size is clearly larger (factors from 1.5
// on, in steps of 0.25: the toolkits' scale factors).
double scale_between(std::int32_t reported, std::int32_t device);

}  // namespace tapdeck::atspi
