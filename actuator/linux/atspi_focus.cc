// Which element has the keyboard focus: the FOCUSED element inside the one
// ACTIVE window of the application whose X window is active.

#include <atspi/atspi-constants.h>

#include <deque>

#include "linux/atspi_desktop.h"
#include "linux/atspi_node.h"

namespace tapdeck::atspi {
namespace {

// The walk that looks for the focus without the Collection interface (GTK 4)
// visits only what is on screen; the bounds keep a huge window from costing
// more than a report is worth.
constexpr int kMaxFocusWalk = 3000;
constexpr double kFocusWalkMs = 600;

}  // namespace

NodeRef AtspiDesktop::focused_application() {
  if (!x11_) return {};
  const std::optional<ClientWindow> client = x11_->active_client();
  if (!client || client->pid == 0) return {};
  AtspiApp* app = app_for_pid(client->pid);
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
  const std::optional<ClientWindow> client = x11_ ? x11_->active_client() : std::nullopt;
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

// GTK 3 finds its focused element itself through the Collection interface,
// in one request.
NodeData* AtspiDesktop::focused_in(AtspiApp& app, NodeData& window) {
  Message reply = app.call(new_state_matches_call(app.ref_of(window),
                                                  StateBits{1} << ATSPI_STATE_FOCUSED));
  if (std::optional<std::vector<ObjectRef>> matches = read_object_array_reply(reply.get())) {
    for (const ObjectRef& match : *matches) {
      const std::string path = app.path_in_app(match);
      if (!path.empty()) return &app.node(path);
    }
    return nullptr;
  }
  return focused_by_walk(app, window);
}

NodeData* AtspiDesktop::focused_by_walk(AtspiApp& app, NodeData& window) {
  const unsigned shown = app.window_relative() ? ATSPI_STATE_VISIBLE : ATSPI_STATE_SHOWING;
  const double deadline = monotonic_ms() + kFocusWalkMs;
  std::deque<NodeData*> queue{&window};
  for (int visited = 0; !queue.empty() && visited < kMaxFocusWalk && app.responsive();
       ++visited) {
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
