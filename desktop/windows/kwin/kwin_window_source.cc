/*
 * Answers window queries from KWin's list and stacking order, then refines the chosen windows with
 * what Xwayland and the surface script tell. scene() is where the list, point and focus queries
 * start, and described() tries the process's X11 windows first and the surface report second.
 * window(id) takes another way: it follows a single id and falls back to Xwayland. X11 lists and
 * surfaces are stored in the object after the first question and reused by later queries.
 */
#include "windows/kwin/kwin_window_source.h"

#include <algorithm>
#include <string>

#include "windows/kwin/kwin_scene.h"
#include "windows/kwin/kwin_surface_script.h"

namespace desktop {

std::optional<WindowFacts> KwinWindowSource::window(std::uint32_t id) {
  // One connection attempt per poll, as on X11.
  if (connect()) {
    const PlasmaWindowFacts* followed = plasma_.follow(id);
    // An id KWin does not know and an unmapped window both give nullopt here and go on to the
    // Xwayland lookup. `native` has a value only when `followed` is not null, so it may be
    // dereferenced below.
    std::optional<WindowFacts> native =
        followed ? describe_plasma_window(*followed, plasma_.current_desktops()) : std::nullopt;
    if (native) {
      native->identity = plasma_window_identity(*followed, plasma_.run());
      return native;
    }
  }
  std::optional<WindowFacts> x11 = xwayland_ ? xwayland_->window(id) : std::nullopt;
  // Xwayland never outlives its KWin, and a new one gives the same X11 ids
  // again: an X11 id names a window of the KWin connected to.
  if (x11 && plasma_.connected()) {
    x11->identity = "kwin " + plasma_.run() + "/x11 " + std::to_string(id);
  }
  return x11;
}

std::vector<WindowFacts> KwinWindowSource::scene() {
  if (!connect()) return {};
  std::optional<std::vector<PlasmaWindowFacts>> listed = plasma_.list();
  if (!listed) return {};
  return kwin_scene(*listed, plasma_.stacking(), plasma_.current_desktops());
}

std::vector<WindowFacts> KwinWindowSource::windows() {
  std::vector<WindowFacts> found = scene();
  for (WindowFacts& facts : found) facts = described(std::move(facts));
  return found;
}

// The choices are made on KWin's frames; only the chosen window is
// described by X11.
std::optional<WindowFacts> KwinWindowSource::window_at(std::int32_t x, std::int32_t y) {
  // The scene is topmost first, so the first hit is the window on top. A window whose `shown` is
  // unset counts as shown.
  for (WindowFacts& facts : scene()) {
    if (facts.shown.value_or(true) && facts.content.contains(x, y)) {
      return described(std::move(facts));
    }
  }
  return std::nullopt;
}

std::optional<WindowFacts> KwinWindowSource::focused_window() {
  for (WindowFacts& facts : scene()) {
    if (facts.focused) return described(std::move(facts));
  }
  return std::nullopt;
}

std::vector<WindowFacts> KwinWindowSource::windows_of(std::uint32_t pid) {
  if (!x11_windows_of(pid).empty()) return x11_windows_of(pid);
  std::vector<WindowFacts> found;
  for (WindowFacts& facts : scene()) {
    if (facts.pid == pid) found.push_back(std::move(facts));
  }
  return found;
}

WindowFacts KwinWindowSource::described(WindowFacts native) {
  const std::vector<WindowFacts>& x11 = x11_windows_of(native.pid);
  WindowFacts facts = described_by_x11(std::move(native), x11);
  // Still relative means that no X11 window was matched. Only then is the surface report needed,
  // and the first request for it may block until its timeout.
  if (!facts.content_relative) return facts;
  const std::string* uuid = plasma_.uuid_of(facts.id);
  if (uuid == nullptr || uuid->empty()) return facts;
  const std::vector<KwinSurface>& known = surfaces();
  auto surface = std::find_if(known.begin(), known.end(),
                              [uuid](const KwinSurface& s) { return s.uuid == *uuid; });
  return surface == known.end() ? facts : placed_on_surface(std::move(facts), *surface);
}

const std::vector<KwinSurface>& KwinWindowSource::surfaces() {
  if (!surfaces_) {
    std::optional<std::string> report = read_kwin_surface_report(kCompositorAnswerMilliseconds);
    // A failed report is stored as an empty list, so a KWin that does not answer costs the timeout
    // once and not once per window.
    surfaces_ = report ? parse_kwin_surfaces(*report) : std::vector<KwinSurface>{};
  }
  return *surfaces_;
}

const std::vector<WindowFacts>& KwinWindowSource::x11_windows_of(std::uint32_t pid) {
  auto known = x11_windows_.find(pid);
  if (known != x11_windows_.end()) return known->second;
  std::vector<WindowFacts> windows;
  if (xwayland_ && pid != 0) windows = xwayland_->windows_of(pid);
  // Empty lists are stored too, so a native process is looked up only once. Pid 0 is not passed to
  // Xwayland. Adding to a std::map leaves references to its other entries valid, so lists returned
  // earlier stay usable.
  return x11_windows_[pid] = std::move(windows);
}

}  // namespace desktop
