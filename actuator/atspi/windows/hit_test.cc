// The element at a screen point: X says which window is on top there, AT-SPI
// which element of that window's tree holds the point.

#include <atspi/atspi-constants.h>

#include <cmath>

#include "atspi/tree/node.h"
#include "atspi/windows/desktop.h"

namespace tapdeck::atspi {
namespace {

constexpr int kMaxHitDepth = 64;
// GTK 3 finds the child at a point by asking every child for its extents,
// each a round trip to the X server inside the application: 0.3-1 s for a
// container of 3000 widgets, longer than the messaging timeout. Above this
// many children the scan is done here instead, with the extents requests
// sent ahead, several in flight; the search then finds them known.
constexpr std::size_t kMaxChildrenForToolkitHitTest = 32;

// The X protocol carries 16-bit coordinates; a point beyond them is on no window.
std::optional<std::int32_t> pixel_of(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double pixel = std::floor(value);
  if (pixel < -32768 || pixel > 32767) return std::nullopt;
  return static_cast<std::int32_t>(pixel);
}

// GTK 3 marks what is on screen SHOWING; GTK 4 sets only VISIBLE.
bool on_screen(AtspiApp& app, std::optional<StateBits> states) {
  if (!states) return false;
  return has_state(*states, app.window_relative() ? ATSPI_STATE_VISIBLE : ATSPI_STATE_SHOWING);
}

bool contains(const Extents& extents, std::int32_t x, std::int32_t y) {
  if (extents.x == kNotPlaced || extents.y == kNotPlaced) return false;
  return x >= extents.x && y >= extents.y && x - extents.x < extents.width &&
         y - extents.y < extents.height;
}

// The first child, in child order, that shows and contains the point (the
// order GTK's own hit test uses).
NodeData* scan_children_at(AtspiApp& app, const std::vector<std::string>& children, std::int32_t x,
                           std::int32_t y) {
  for (const std::string& path : children) app.prefetch_extents(app.node(path));
  for (const std::string& path : children) {
    NodeData& child = app.node(path);
    const std::optional<Extents> extents = read_extents(app, child);
    if (extents && contains(*extents, x, y) && on_screen(app, read_live_states(app, child))) {
      return &child;
    }
  }
  return nullptr;
}

// The toolkit's own answer: the child of `node` at the point, or `node`
// itself when none is.
NodeData* toolkit_child_at(AtspiApp& app, NodeData& node, std::int32_t x, std::int32_t y) {
  const std::uint32_t coords = app.extents_window_relative() ? kCoordWindow : kCoordScreen;
  Message reply = app.call(new_accessible_at_point_call(app.ref_of(node), x, y, coords));
  const std::optional<ObjectRef> hit = read_object_reply(reply.get());
  const std::string path = hit ? app.path_in_app(*hit) : "";
  if (path.empty() || path == node.path) return &node;
  NodeData& child = app.node(path);
  return on_screen(app, read_live_states(app, child)) ? &child : &node;
}

// The child of `node` at the point, or `node` itself when none is. GTK 4's
// own hit test answers only with elements it has already created (and often
// with nothing), so there the scan is done here first; Qt's own hit test is
// always used, as it costs Qt far less than a list of the children.
NodeData* child_at(AtspiApp& app, NodeData& node, std::int32_t x, std::int32_t y) {
  if (!app.lists_children_slowly()) {
    app.load_cache();  // the child lists of large containers, in one request
    const std::vector<std::string>* children = read_children(app, node);
    if (children == nullptr || children->empty()) return &node;
    if (app.window_relative() || children->size() > kMaxChildrenForToolkitHitTest) {
      if (NodeData* found = scan_children_at(app, *children, x, y)) return found;
      // GTK 4's extents are content boxes: a point in a widget's padding is
      // in none of them, but GTK's own pick counts the padding.
      return app.window_relative() ? toolkit_child_at(app, node, x, y) : &node;
    }
  }
  NodeData* hit = toolkit_child_at(app, node, x, y);
  if (hit != &node || app.lists_children_slowly()) return hit;
  // Web content (Chromium) answers nothing inside a document; the extents of
  // its few children tell.
  const std::vector<std::string>* children = read_children(app, node);
  NodeData* found = children != nullptr ? scan_children_at(app, *children, x, y) : nullptr;
  return found != nullptr ? found : &node;
}

// A window still being filled (the run that turned the switch on): the hit
// stops at the window itself or at a container with nothing in it yet
// (Firefox shows its browser's frame first and puts the document in later).
bool looks_unfilled(AtspiApp& app, NodeData& hit, const NodeData& frame) {
  if (&hit == &frame) return true;
  switch (read_role(app, hit).value_or(ATSPI_ROLE_INVALID)) {
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_FILLER:
    case ATSPI_ROLE_SECTION:
    case ATSPI_ROLE_GROUPING:
    case ATSPI_ROLE_INTERNAL_FRAME:
    case ATSPI_ROLE_SCROLL_PANE:
    case ATSPI_ROLE_VIEWPORT: {
      const std::vector<std::string>* children = read_children(app, hit);
      return children != nullptr && children->empty();
    }
    default:
      return false;
  }
}

}  // namespace

// Among the application's visible windows: the one whose geometry fits the
// X window best, the one titled like it among equally good fits (a dialog's
// accessible name often differs from its X title); when none fits, the one
// titled like it.
NodeData* AtspiDesktop::frame_for_client(AtspiApp& app, const ClientWindow& client) {
  const std::vector<std::string>* windows = read_children(app, app.root());
  if (windows == nullptr) return nullptr;
  NodeData* titled = nullptr;
  BestFit<NodeData> fits;
  for (const std::string& path : *windows) {
    NodeData& window = app.node(path);
    if (!has_state(read_live_states(app, window).value_or(0), ATSPI_STATE_VISIBLE)) continue;
    const bool same_title = read_name(app, window) == client.title;
    if (same_title && titled == nullptr) titled = &window;
    const std::optional<Extents> extents = read_extents(app, window);
    fits.offer(
        &window,
        extents ? fit_distance(*extents, client, app.extents_window_relative()) : std::nullopt,
        same_title);
  }
  return fits.best() != nullptr ? fits.best() : titled;
}

// Level by level: GTK 3 answers a hit test with the direct child only. The
// point is in the coordinates the application reports extents in.
NodeData* AtspiDesktop::descend(AtspiApp& app, NodeData& frame, std::int32_t x, std::int32_t y) {
  NodeData* current = &frame;
  for (int depth = 0; depth < kMaxHitDepth; ++depth) {
    NodeData* next = child_at(app, *current, x, y);
    if (next == current) break;
    current = next;
  }
  return current;
}

NodeRef AtspiDesktop::element_at(double x, double y) {
  const std::optional<std::int32_t> px = pixel_of(x);
  const std::optional<std::int32_t> py = pixel_of(y);
  if (!windows_ || !px || !py) return {};
  const std::optional<ClientWindow> client = windows_->client_at(*px, *py);
  if (!client) return {};
  AtspiApp* app = app_for_client(*client);
  if (app == nullptr) return {};
  WindowHit found = hit_in_client(*app, *client, *px, *py);
  // Right after the switch was turned on an application may have joined
  // without its windows, or with them still empty, and answer late while it
  // builds them (Firefox): ask again until the moment is over.
  while ((found.hit == nullptr || looks_unfilled(*app, *found.hit, *found.frame)) &&
         wait_for_new_applications()) {
    app->forgive_timeouts();
    found = hit_in_client(*app, *client, *px, *py);
  }
  if (found.hit == nullptr) return {};
  recent_hits_.push_back(NodeRef{app, found.hit});
  return NodeRef{app, found.hit};
}

NodeRef AtspiDesktop::window_at(double x, double y) {
  const std::optional<std::int32_t> px = pixel_of(x);
  const std::optional<std::int32_t> py = pixel_of(y);
  if (publish_deadline_ms_ != 0 || !windows_ || !px || !py) return {};
  const std::optional<ClientWindow> client = windows_->client_at(*px, *py);
  if (!client) return {};
  AtspiApp* app = app_for_client(*client);
  if (app == nullptr) return {};
  app->begin_epoch();
  NodeData* frame = frame_for_client(*app, *client);
  if (frame == nullptr) return {};
  mapping_for_client(*app, *frame, *client);  // as a hit test in it would place it
  return NodeRef{app, frame};
}

AtspiDesktop::WindowHit AtspiDesktop::hit_in_client(AtspiApp& app, const ClientWindow& client,
                                                    std::int32_t x, std::int32_t y) {
  app.begin_epoch();
  NodeData* frame = frame_for_client(app, client);
  if (frame == nullptr) return {};
  return WindowHit{frame, descend_from_client(app, *frame, client, x, y)};
}

NodeData* AtspiDesktop::descend_from_client(AtspiApp& app, NodeData& frame,
                                            const ClientWindow& client, std::int32_t x,
                                            std::int32_t y) {
  const WindowMapping mapping = mapping_for_client(app, frame, client);
  return descend(app, frame, static_cast<std::int32_t>(std::floor(mapping.reported_x(x))),
                 static_cast<std::int32_t>(std::floor(mapping.reported_y(y))));
}

}  // namespace tapdeck::atspi
