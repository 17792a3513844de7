/*
 * Translates KWin's facts about a window, state bits included, into the generic window
 * description, and builds the string that identifies the window.
 */
#include "windows/kwin/plasma_window_facts.h"

#include <algorithm>

namespace desktop {
namespace {

// Keep-above is tested first and wins when both bits are set.
std::int32_t plasma_layer(std::uint32_t state) {
  if (state & kPlasmaKeepAbove) return kPlasmaLayerAbove;
  if (state & kPlasmaKeepBelow) return kPlasmaLayerBelow;
  return 0;
}

// Missing knowledge counts as current: a window without desktops, or no known current desktop,
// gives true. Otherwise one shared id is enough.
bool on_current_desktop(const PlasmaWindowFacts& facts, const std::vector<std::string>& current) {
  if ((facts.state & kPlasmaOnAllDesktops) || facts.desktops.empty() || current.empty()) {
    return true;
  }
  return std::any_of(facts.desktops.begin(), facts.desktops.end(), [&](const std::string& id) {
    return std::find(current.begin(), current.end(), id) != current.end();
  });
}

}  // namespace

// A uuid stands by itself. Without one, the id is joined to the run, because KWin counts its ids
// from 1: id 7 in run R becomes "kwin R/7".
std::string plasma_window_identity(const PlasmaWindowFacts& facts, const std::string& run) {
  if (!facts.uuid.empty()) return "kwin " + facts.uuid;
  return "kwin " + run + "/" + std::to_string(facts.id);
}

std::optional<WindowFacts> describe_plasma_window(
    const PlasmaWindowFacts& facts, const std::vector<std::string>& current_desktops) {
  if (facts.unmapped) return std::nullopt;
  WindowFacts described;
  described.id = facts.id;
  described.pid = facts.pid;
  described.title = facts.title;
  described.app_id = facts.app_id;
  described.frame = facts.geometry;
  described.content = facts.geometry.value_or(ScreenRect{});
  described.content_relative = true;
  described.minimized = (facts.state & kPlasmaMinimized) != 0;
  // Either bit hides the window whatever its desktop is.
  described.shown = (facts.state & (kPlasmaMinimized | kPlasmaShaded)) == 0 &&
                    on_current_desktop(facts, current_desktops);
  described.layer = plasma_layer(facts.state);
  described.focused = (facts.state & kPlasmaActive) != 0;
  return described;
}

}  // namespace desktop
