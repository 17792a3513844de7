/*
 * Builds random Plasma windows, a stacking string and a set of current desktops, gives them to
 * kwin_scene, and compares the result with rules worked out here independently. A second check
 * does the same for described_by_x11, which pairs a native window with an X11 one. All values come
 * from the one Random passed in, so a case depends on every draw before it. The first broken rule
 * ends the case and becomes its message.
 */
#include <algorithm>

#include "fuzz/answer_checks.h"
#include "windows/kwin/kwin_scene.h"
#include "windows/kwin/plasma_window_facts.h"

namespace desktop::fuzz {
namespace {

// Awkward on purpose: the empty uuid, "u1" listed twice so that windows often share it, and "u;5",
// which holds the separator and so falls apart into "u" and "5" in a stacking string.
const std::vector<std::string> kUuids = {"", "u1", "u2", "u3", "u4", "u;5", "u1"};
const std::vector<std::string> kDesktops = {"d1", "d2", "d3", ""};

// One event of org_kde_plasma_window, applied as the protocol's listener does.
void apply_random_event(Random& random, PlasmaWindowFacts& facts) {
  switch (random() % 8) {
    case 0:
      facts.title = random_title(random);
      break;
    case 1:
      facts.app_id = random_title(random);
      break;
    case 2:
      // Half the time a single bit from 0 to 15, so that flags also turn up alone and not just in
      // mixtures.
      facts.state = chance(random, 50) ? random_uint32(random) : 1u << (random() % 16);
      break;
    case 3: {
      const std::uint32_t width = random_uint32(random), height = random_uint32(random);
      // The casts let large sizes turn negative: 0xffffffff becomes -1.
      facts.geometry =
          ScreenRect{random_int32(random), random_int32(random), static_cast<std::int32_t>(width),
                     static_cast<std::int32_t>(height)};
      break;
    }
    case 4:
      facts.pid = random_uint32(random);
      break;
    case 5:
      facts.desktops.push_back(pick(random, kDesktops));
      break;
    case 6:
      // Removes every copy of the id, since the case above may have added it more than once.
      std::erase(facts.desktops, pick(random, kDesktops));
      break;
    default:
      facts.unmapped = chance(random, 30);
  }
}

std::vector<PlasmaWindowFacts> random_windows(Random& random) {
  std::vector<PlasmaWindowFacts> windows;
  for (int n = static_cast<int>(random() % 6); n > 0; --n) {
    PlasmaWindowFacts facts;
    // Ids are positions counted from 1, so judge_scene finds a window again at index id - 1, and 0
    // belongs to no window.
    facts.id = static_cast<std::uint32_t>(windows.size()) + 1;
    facts.uuid = pick(random, kUuids);
    for (int events = static_cast<int>(random() % 10); events > 0; --events) {
      apply_random_event(random, facts);
    }
    windows.push_back(std::move(facts));
  }
  return windows;
}

std::string random_stacking(Random& random) {
  // A doubled separator gives an empty piece, and a missing one joins two uuids: "u1" and "u2"
  // become "u1u2", which matches neither.
  static const std::vector<std::string> separators = {";", ";", ";;", ""};
  std::string stacking = chance(random, 20) ? ";" : "";
  for (int n = static_cast<int>(random() % 6); n > 0; --n) {
    stacking += pick(random, kUuids) + pick(random, separators);
  }
  return stacking;
}

std::vector<std::string> random_current(Random& random) {
  // Each id is taken with a chance of 30 percent, so about a quarter of the lists (0.7 to the
  // fourth power) are empty, which judge_described takes as every desktop being current.
  std::vector<std::string> current;
  for (const std::string& id : kDesktops) {
    if (chance(random, 30)) current.push_back(id);
  }
  return current;
}

// The place of uuid among the non-empty pieces, counted from the bottom: in "u2;;u1", u2 has rank
// 0 and u1 rank 1. The first match counts when a uuid is repeated. One that is absent gets -1 and
// so sorts below all listed windows, and so does the empty uuid, because empty pieces are skipped.
int stacking_rank(const std::string& stacking, const std::string& uuid) {
  int rank = 0;
  std::size_t start = 0;
  while (start <= stacking.size()) {
    std::size_t end = stacking.find(';', start);
    if (end == std::string::npos) end = stacking.size();
    const std::string piece = stacking.substr(start, end - start);
    if (!piece.empty()) {
      if (piece == uuid) return rank;
      ++rank;
    }
    start = end + 1;
  }
  return -1;
}

std::string judge_described(const PlasmaWindowFacts& window, const WindowFacts& facts,
                            const std::vector<std::string>& current) {
  const std::uint32_t state = window.state;
  // Missing knowledge counts as visible: a window without desktops, or an empty current list, puts
  // the window on the desktop. Otherwise one shared id is enough.
  const bool on_desktop =
      (state & kPlasmaOnAllDesktops) || window.desktops.empty() || current.empty() ||
      std::any_of(window.desktops.begin(), window.desktops.end(), [&](const std::string& id) {
        return std::count(current.begin(), current.end(), id);
      });
  const bool shown = !(state & (kPlasmaMinimized | kPlasmaShaded)) && on_desktop;
  // Keep-above wins when both bits are set.
  const int layer = (state & kPlasmaKeepAbove) ? 3 : (state & kPlasmaKeepBelow) ? -1 : 0;
  // For the frame, just its presence is compared, not its numbers.
  const bool same = facts.title == window.title && facts.app_id == window.app_id &&
                    facts.pid == window.pid && facts.shown == shown && facts.layer == layer &&
                    facts.minimized == ((state & kPlasmaMinimized) != 0) &&
                    facts.focused == ((state & kPlasmaActive) != 0) &&
                    facts.frame.has_value() == window.geometry.has_value();
  return same ? "" : "window " + std::to_string(window.id) + " described wrongly";
}

std::string judge_scene(const std::vector<PlasmaWindowFacts>& windows, const std::string& stacking,
                        const std::vector<std::string>& current) {
  const std::vector<WindowFacts> scene = kwin_scene(windows, stacking, current);
  const auto mapped = std::count_if(windows.begin(), windows.end(),
                                    [](const PlasmaWindowFacts& w) { return !w.unmapped; });
  // Comparing the counts first catches a dropped window, which the loop below, looking at returned
  // windows alone, would miss.
  if (static_cast<long>(scene.size()) != mapped) return "windows lost or kept after unmapping";
  std::pair<int, std::uint32_t> above = {0, 0};
  for (std::size_t i = 0; i < scene.size(); ++i) {
    // Must come before the lookup, which would otherwise read outside the list.
    if (scene[i].id == 0 || scene[i].id > windows.size()) return "a window made up";
    const PlasmaWindowFacts& window = windows[scene[i].id - 1];
    if (window.unmapped) return "an unmapped window kept";
    if (std::string problem = judge_described(window, scene[i], current); !problem.empty()) {
      return problem;
    }
    // Topmost first: rank falls, and within a rank the later window is higher.
    const std::pair<int, std::uint32_t> here = {stacking_rank(stacking, window.uuid), window.id};
    // Pairs compare by rank and then by id. With two windows of rank 1 and ids 2 and 4, window 4
    // has to come first. The first entry has nothing above it to be compared with.
    if (i > 0 && here > above) return "windows out of stacking order";
    above = here;
  }
  return "";
}

std::string judge_x11(Random& random) {
  static const std::vector<std::string> titles = {"Inbox", "Mail", ""};
  WindowFacts native;
  native.title = pick(random, titles);
  std::vector<WindowFacts> x11(random() % 4);
  for (std::size_t i = 0; i < x11.size(); ++i) {
    // Ids start at 100, so that 0 can stand for no match in the comparison at the end.
    x11[i].x11_id = static_cast<std::uint32_t>(i) + 100;
    x11[i].title = pick(random, titles);
  }
  // A lone X11 window is expected to match whatever its title. With two or three, the first one
  // with an equal title counts, and two empty titles are equal. For a native "Mail" and the
  // candidates "Inbox" and "", nothing is expected, so the id must be 0.
  const WindowFacts* expected = x11.size() == 1 ? &x11.front() : nullptr;
  for (const WindowFacts& candidate : x11) {
    if (candidate.title == native.title) {
      expected = &candidate;
      break;
    }
  }
  const WindowFacts described = described_by_x11(native, x11);
  const std::uint32_t expected_id = expected != nullptr ? expected->x11_id : 0;
  return described.x11_id == expected_id ? "" : "Xwayland window matched wrongly";
}

}  // namespace

std::string check_plasma_windows(Random& random) {
  const std::vector<PlasmaWindowFacts> windows = random_windows(random);
  const std::string stacking = random_stacking(random);
  std::string problem = judge_scene(windows, stacking, random_current(random));
  // Skipped after a scene failure. It then draws no random values, so the cases that follow under
  // the same seed differ from those of a run where the scene passed.
  if (problem.empty()) problem = judge_x11(random);
  return problem.empty() ? "" : "plasma windows: " + problem + ", stacking \"" + stacking + "\"";
}

}  // namespace desktop::fuzz
