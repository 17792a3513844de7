/*
 * Turns the script's report into rectangles, skipping malformed lines one by one, and moves a
 * window's content from its frame to the buffer of such a surface.
 */
#include "windows/kwin/kwin_surfaces.h"

#include <sstream>

namespace desktop {
namespace {

bool read_rect(std::istringstream& in, ScreenRect& rect) {
  return static_cast<bool>(in >> rect.x >> rect.y >> rect.width >> rect.height) && rect.width > 0 &&
         rect.height > 0;
}

// Touching edges count as enclosed. The sums are made in 64 bits because x + width can pass the
// 32-bit range.
bool encloses(const ScreenRect& outer, const ScreenRect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         static_cast<std::int64_t>(inner.x) + inner.width <=
             static_cast<std::int64_t>(outer.x) + outer.width &&
         static_cast<std::int64_t>(inner.y) + inner.height <=
             static_cast<std::int64_t>(outer.y) + outer.height;
}

}  // namespace

std::vector<KwinSurface> parse_kwin_surfaces(std::string_view report) {
  std::vector<KwinSurface> surfaces;
  std::istringstream lines{std::string(report)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    KwinSurface surface;
    std::string rest;
    // The last read has to fail: anything after the eighth number makes the line malformed.
    if (fields >> surface.uuid && read_rect(fields, surface.frame) &&
        read_rect(fields, surface.buffer) && !(fields >> rest)) {
      surfaces.push_back(std::move(surface));
    }
  }
  return surfaces;
}

WindowFacts placed_on_surface(WindowFacts native, const KwinSurface& surface) {
  native.content = surface.buffer;
  native.shadows.reset();
  const ScreenRect& frame = surface.frame;
  const ScreenRect& buffer = surface.buffer;
  // Equal rectangles also enclose each other, so the size test keeps an undecorated window without
  // shadows.
  if (encloses(buffer, frame) && (frame.width < buffer.width || frame.height < buffer.height)) {
    // The gaps at the left, right, top and bottom. Frame 456 234 420 607 in buffer 430 211 472 659
    // gives 26, 902 - 876 = 26, 23 and 870 - 841 = 29.
    native.shadows =
        EdgeInsets{frame.x - buffer.x, buffer.x + buffer.width - frame.x - frame.width,
                   frame.y - buffer.y, buffer.y + buffer.height - frame.y - frame.height};
  }
  return native;
}

}  // namespace desktop
