/*
 * Turns the facts collected about a Plasma window into the description paneprobe judges, with no
 * Wayland calls, so it can be tested alone.
 */
#include "kwin/plasma_window_facts.h"

#include <algorithm>

namespace paneprobe {
namespace {

// Keep-above wins if both bits are set; neither gives the normal layer, 0.
double plasma_layer(std::uint32_t state) {
  if (state & kPlasmaKeepAbove) return kPlasmaLayerAbove;
  if (state & kPlasmaKeepBelow) return kPlasmaLayerBelow;
  return 0;
}

bool on_current_desktop(const PlasmaWindowFacts& facts, const std::vector<std::string>& current) {
  if ((facts.state & kPlasmaOnAllDesktops) || facts.desktops.empty() || current.empty()) {
    return true;
  }
  // One shared desktop is enough: a window on "two" and "one" shows while "one" is current.
  return std::any_of(facts.desktops.begin(), facts.desktops.end(), [&](const std::string& id) {
    return std::find(current.begin(), current.end(), id) != current.end();
  });
}

}  // namespace

std::optional<WindowDescription> describe_plasma_window(
    const PlasmaWindowFacts& facts, const std::vector<std::string>& current_desktops) {
  // Unmapped outranks any geometry still held from earlier events.
  if (facts.unmapped) return std::nullopt;
  WindowDescription description;
  description.bounds = facts.geometry;
  description.on_screen = (facts.state & (kPlasmaMinimized | kPlasmaShaded)) == 0 &&
                          on_current_desktop(facts, current_desktops);
  description.layer = plasma_layer(facts.state);
  return description;
}

}  // namespace paneprobe
