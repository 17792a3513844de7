#include "kwin/plasma_window_facts.h"

namespace paneprobe {
namespace {

double plasma_layer(std::uint32_t state) {
  if (state & kPlasmaKeepAbove) return kPlasmaLayerAbove;
  if (state & kPlasmaKeepBelow) return kPlasmaLayerBelow;
  return 0;
}

}  // namespace

std::optional<WindowDescription> describe_plasma_window(const PlasmaWindowFacts& facts) {
  if (facts.unmapped) return std::nullopt;
  WindowDescription description;
  description.bounds = facts.geometry;
  description.on_screen = (facts.state & (kPlasmaMinimized | kPlasmaShaded)) == 0;
  description.layer = plasma_layer(facts.state);
  return description;
}

}  // namespace paneprobe
