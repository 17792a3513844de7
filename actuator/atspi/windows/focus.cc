// Which element has the keyboard focus: the FOCUSED element inside the one
// ACTIVE window of the application whose X window is active.

#include <atspi/atspi-constants.h>

#include <deque>

#include "atspi/tree/ancestry.h"
#include "atspi/tree/node.h"
#include "atspi/windows/desktop.h"

namespace tapdeck::atspi {
namespace {

// The walk that looks for the focus without the Collection interface (GTK 4)
// visits only what is on screen; the bounds keep a huge window from costing
// more than a report is worth.
constexpr int kMaxFocusWalk = 3000;
constexpr double kFocusWalkMs = 600;
// Asking a whole large window which element is focused costs GTK 3 about
// 0.1 ms per element (more than the messaging timeout for 3000), and the
// application goes on working on it after we have given up, delaying the
// next run. When the bulk cache shows a window this large, only the
// candidates are asked.
constexpr std::size_t kMaxObjectsForFullFocusQuery = 1000;

// Qt's animated click comes 100 ms after the key; a busy machine adds as much again.
// The same bound holds for a toolkit that acts at once but has not run yet (GTK 3 on a
// busy machine showed the focus from before the key about 1 run in 40).
constexpr double kInputEffectsWaitMs = 300;

}  // namespace

// Only an application already on the bus is watched: the key is not held
// back for one that may still be joining (Qt joins when it starts).
void AtspiDesktop::watch_input_effects() {
  input_watch_.reset();
  const std::optional<ClientWindow> client = windows_ ? windows_->active_client() : std::nullopt;
  if (!client || client->pid == 0) return;
  AtspiApp* app = known_app_for_pid(client->pid);
  if (app == nullptr) return;
  input_watch_ = InputEffectsWatch::start(bus_.get(), app->bus_name(), timeout_ms_);
  watched_acts_later_ = app->acts_on_keys_later();
}

// Qt's events come a while after the key; any other toolkit has handled a key
// waiting in its queue once it answers a request, and its events then stop.
void AtspiDesktop::wait_for_input_effects() {
  if (!input_watch_) return;
  const double deadline = monotonic_ms() + kInputEffectsWaitMs;
  if (watched_acts_later_) {
    input_watch_->wait(deadline);
  } else {
    input_watch_->wait_for_turn(deadline);
  }
  input_watch_.reset();
}

NodeRef AtspiDesktop::focused_application() {
  if (!windows_) return {};
  const std::optional<ClientWindow> client = windows_->active_client();
  if (!client) return {};
  AtspiApp* app = app_for_client(*client);
  if (app == nullptr) return {};
  return NodeRef{app, &app->root()};
}

NodeRef AtspiDesktop::focused_window(AtspiApp& app) {
  const std::vector<std::string>* windows = read_children(app, app.root());
  if (windows == nullptr) return {};
  for (const std::string& path : *windows) {
    NodeData& window = app.node(path);
    if (has_state(read_live_states(app, window).value_or(0), ATSPI_STATE_ACTIVE)) {
      return NodeRef{&app, &window};
    }
  }
  // No window says it is active (some toolkits never do): the X window decides.
  const std::optional<ClientWindow> client = windows_ ? windows_->active_client() : std::nullopt;
  if (!client || client->pid != app.pid()) return {};
  return NodeRef{&app, frame_for_client(app, *client)};
}

NodeRef AtspiDesktop::focused_element() {
  NodeRef application = focused_application();
  if (!application) return {};
  application.app->begin_epoch();
  NodeRef window = focused_window(*application.app);
  if (!window) return {};
  return NodeRef{window.app, focused_in(*window.app, *window.node)};
}

// First the likely places, each checked by its state now: where the focus was
// when the bulk cache was read, and what hit tests found (after a click the
// focus is on the element clicked or one of its ancestors). Otherwise GTK 3
// finds its focused element itself through the Collection interface, in one
// request.
NodeData* AtspiDesktop::focused_in(AtspiApp& app, NodeData& window) {
  if (NodeData* candidate = focused_candidate(app, window)) return candidate;
  if (app.cache_loaded() && app.cached_objects() > kMaxObjectsForFullFocusQuery) return nullptr;
  Message reply =
      app.call(new_state_matches_call(app.ref_of(window), StateBits{1} << ATSPI_STATE_FOCUSED));
  if (std::optional<std::vector<ObjectRef>> matches = read_object_array_reply(reply.get())) {
    for (const ObjectRef& match : *matches) {
      const std::string path = app.path_in_app(match);
      if (!path.empty()) return &app.node(path);
    }
    return nullptr;
  }
  return focused_by_walk(app, window);
}

NodeData* AtspiDesktop::focused_candidate(AtspiApp& app, NodeData& window) {
  std::vector<NodeData*> candidates;
  for (const std::string& path : app.focused_when_cached()) candidates.push_back(&app.node(path));
  auto parent_of = [&app](NodeData& node) -> NodeData* {
    const std::optional<std::string> parent = read_parent(app, node);
    return parent && !parent->empty() && *parent != kRootPath ? &app.node(*parent) : nullptr;
  };
  for (const NodeRef& hit : recent_hits_) {
    if (hit.app != &app) continue;
    for (NodeData* node : chain_up_to(hit.node, &window, parent_of)) candidates.push_back(node);
  }
  for (NodeData* candidate : candidates) {
    if (top_level_of(app, *candidate) != window.path) continue;
    if (has_state(read_live_states(app, *candidate).value_or(0), ATSPI_STATE_FOCUSED)) {
      return candidate;
    }
  }
  return nullptr;
}

NodeData* AtspiDesktop::focused_by_walk(AtspiApp& app, NodeData& window) {
  const unsigned shown = app.window_relative() ? ATSPI_STATE_VISIBLE : ATSPI_STATE_SHOWING;
  const double deadline = monotonic_ms() + kFocusWalkMs;
  std::deque<NodeData*> queue{&window};
  for (int visited = 0; !queue.empty() && visited < kMaxFocusWalk && app.responsive(); ++visited) {
    if (monotonic_ms() > deadline) break;
    NodeData& node = *queue.front();
    queue.pop_front();
    const StateBits states = read_live_states(app, node).value_or(0);
    if (has_state(states, ATSPI_STATE_FOCUSED)) return &node;
    if (&node != &window && !has_state(states, shown)) continue;
    if (const std::vector<std::string>* children = read_children(app, node)) {
      for (const std::string& path : *children) queue.push_back(&app.node(path));
    }
  }
  return nullptr;
}

}  // namespace tapdeck::atspi
