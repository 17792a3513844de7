/*
 * Answers questions about client windows by turning X property, tree and coordinate replies into
 * WindowFacts. A lookup by point goes down from a top-level window to the first window with
 * WM_STATE, a lookup by focus climbs from the focused window towards the root, and both end in
 * describe. Property reads share one path from atom to raw bytes to a typed value, and a failed
 * reply surfaces as an absent value rather than an error. Resolved atoms are cached in the object,
 * while windows are asked for afresh.
 */
#include "windows/x11/x11_clients.h"

#include <cstring>

#include "windows/x11/xcb_handles.h"

namespace desktop {
namespace {

// Windows nest only a few levels below the root (frame, client, child
// windows); a bound keeps a strange server from walking us in circles.
constexpr int kMaxDepth = 16;
// Counted in 32-bit words, as GetProperty measures its length: 65536 words, so at most 256 KiB of
// a value is read.
constexpr std::uint32_t kMaxPropertyWords = 1 << 16;

std::optional<std::vector<std::uint8_t>> property_bytes(
    const XcbReply<xcb_get_property_reply_t>& reply) {
  // The server reports a missing property as type None. A property that exists with another type
  // than the one asked for still has its real type here but no bytes, so it comes out as an empty
  // vector, not as nullopt.
  if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
  const auto* bytes = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
  const int length = xcb_get_property_value_length(reply.get());
  return std::vector<std::uint8_t>(bytes, bytes + (length > 0 ? length : 0));
}

std::optional<std::uint32_t> first_word(const std::optional<std::vector<std::uint8_t>>& bytes) {
  // Fewer than four bytes count as absent, which also covers the empty vector of a type mismatch.
  if (!bytes || bytes->size() < sizeof(std::uint32_t)) return std::nullopt;
  std::uint32_t value = 0;
  std::memcpy(&value, bytes->data(), sizeof value);
  return value;
}

std::string text_of(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace

std::optional<X11Tree> read_x11_tree(xcb_connection_t* connection, xcb_window_t window) {
  auto reply = wait_reply(xcb_query_tree_reply, connection, xcb_query_tree(connection, window));
  if (!reply) return std::nullopt;
  const xcb_window_t* children = xcb_query_tree_children(reply.get());
  // The children array lies inside the reply, so it is copied out before the reply is released.
  return X11Tree{
      reply->parent,
      std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(reply.get()))};
}

std::optional<xcb_window_t> net_active_window(X11Clients& clients, xcb_window_t root) {
  auto bytes = clients.property(root, clients.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
  return first_word(bytes);
}

std::optional<xcb_window_t> input_focus(xcb_connection_t* connection, xcb_window_t root) {
  auto focus = wait_reply(xcb_get_input_focus_reply, connection, xcb_get_input_focus(connection));
  // None and PointerRoot are reserved values, not window ids, so they must not reach requests that
  // expect a window.
  if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
      focus->focus == root) {
    return std::nullopt;
  }
  return focus->focus;
}

xcb_atom_t X11Clients::atom(const char* name) {
  auto known = atoms_.find(name);
  if (known != atoms_.end()) return known->second;
  // The 1 is only_if_exists: the lookup does not create the atom. A name that nobody has interned
  // cannot name a property on any window, so XCB_ATOM_NONE is a sound answer for property.
  auto reply = wait_reply(
      xcb_intern_atom_reply, connection_,
      xcb_intern_atom(connection_, 1, static_cast<std::uint16_t>(std::strlen(name)), name));
  // An atom the server does not know yet is asked again next time.
  if (!reply || reply->atom == XCB_ATOM_NONE) return XCB_ATOM_NONE;
  atoms_.emplace(name, reply->atom);
  return reply->atom;
}

std::optional<std::vector<std::uint8_t>> X11Clients::property(xcb_window_t window,
                                                              xcb_atom_t property,
                                                              xcb_atom_t type) {
  // Lets callers pass the result of atom straight in: an unknown name reads as an absent property
  // without a request.
  if (property == XCB_ATOM_NONE) return std::nullopt;
  return property_bytes(
      wait_reply(xcb_get_property_reply, connection_,
                 xcb_get_property(connection_, 0, window, property, type, 0, kMaxPropertyWords)));
}

std::optional<std::uint32_t> X11Clients::cardinal_property(xcb_window_t window, const char* name,
                                                           xcb_atom_t type) {
  return first_word(property(window, atom(name), type));
}

std::optional<FrameExtents> X11Clients::gtk_frame_extents(xcb_window_t window) {
  auto bytes = property(window, atom("_GTK_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
  // Four words are needed, 16 bytes, in the order left, right, top, bottom that FrameExtents
  // declares.
  if (!bytes || bytes->size() < 4 * sizeof(std::uint32_t)) return std::nullopt;
  std::uint32_t values[4];
  std::memcpy(values, bytes->data(), sizeof values);
  return FrameExtents{static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1]),
                      static_cast<std::int32_t>(values[2]), static_cast<std::int32_t>(values[3])};
}

// Only the presence of the property counts; its value, such as iconic or normal, is not looked at.
bool X11Clients::has_wm_state(xcb_window_t window) {
  return property(window, atom("WM_STATE"), XCB_GET_PROPERTY_TYPE_ANY).has_value();
}

std::optional<xcb_window_t> X11Clients::child_at(xcb_window_t window, std::int32_t x,
                                                 std::int32_t y) {
  // Translating from the root also names the mapped child of `window` under the point, which is
  // the part used here. Coordinates travel as 16-bit values, so x and y must lie within
  // -32768..32767.
  auto reply =
      wait_reply(xcb_translate_coordinates_reply, connection_,
                 xcb_translate_coordinates(connection_, root_, window, static_cast<std::int16_t>(x),
                                           static_cast<std::int16_t>(y)));
  if (!reply || reply->child == XCB_NONE) return std::nullopt;
  return reply->child;
}

// The client inside a window manager frame: the first window with WM_STATE
// in the frame's subtree, topmost first.
std::optional<xcb_window_t> X11Clients::client_below(xcb_window_t top) {
  // Searches breadth first, one tree level per round, so a shallower window with WM_STATE wins
  // over a deeper one; `top` itself is tested first.
  std::vector<xcb_window_t> level{top};
  for (int depth = 0; depth < kMaxDepth && !level.empty(); ++depth) {
    std::vector<xcb_window_t> next;
    for (const xcb_window_t window : level) {
      if (has_wm_state(window)) return window;
      std::optional<X11Tree> tree = read_x11_tree(connection_, window);
      // The tree lists children bottom to top, so they are appended in reverse: children {A, B}
      // are queued as B, A, and the upper one is tested first. A window that has vanished adds
      // nothing.
      if (tree) next.insert(next.end(), tree->children.rbegin(), tree->children.rend());
    }
    level = std::move(next);
  }
  return std::nullopt;
}

std::optional<xcb_window_t> X11Clients::client_above(xcb_window_t window) {
  // The window itself is tested before its ancestors; the root ends the climb untested.
  for (int depth = 0; depth < kMaxDepth && window != root_; ++depth) {
    if (has_wm_state(window)) return window;
    std::optional<X11Tree> tree = read_x11_tree(connection_, window);
    if (!tree || tree->parent == XCB_NONE) return std::nullopt;
    window = tree->parent;
  }
  return std::nullopt;
}

std::string X11Clients::title_of(xcb_window_t window) {
  // The older WM_NAME is read only when _NET_WM_NAME is absent; an empty _NET_WM_NAME stays an
  // empty title.
  auto title = property(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
  if (!title) title = property(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
  return text_of(title);
}

// WM_CLASS holds the instance name and then the class, each ended by a zero byte.
std::string X11Clients::class_of(xcb_window_t window) {
  std::string text = text_of(property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING));
  // For the bytes "xterm\0XTerm\0" the first zero is at 5, erasing 6 bytes leaves "XTerm\0", and
  // the cut at the next zero gives "XTerm". Without a first zero there is no class; without the
  // second the rest is taken whole.
  const std::size_t instance_end = text.find('\0');
  if (instance_end == std::string::npos) return {};
  text.erase(0, instance_end + 1);
  return text.substr(0, text.find('\0'));
}

std::optional<WindowFacts> X11Clients::describe(xcb_window_t window) {
  // Both requests go out before either reply is awaited, so they share one round trip.
  auto geometry_cookie = xcb_get_geometry(connection_, window);
  // Geometry gives a position relative to the parent, which may be a frame; translating the
  // window's own (0, 0) gives its inside origin on the root.
  auto origin_cookie = xcb_translate_coordinates(connection_, window, root_, 0, 0);
  auto geometry = wait_reply(xcb_get_geometry_reply, connection_, geometry_cookie);
  auto origin = wait_reply(xcb_translate_coordinates_reply, connection_, origin_cookie);
  if (!geometry || !origin) return std::nullopt;
  WindowFacts facts;
  facts.id = window;
  facts.x11_id = window;
  // A pid of 0 stands for a window that does not publish one.
  facts.pid = cardinal_property(window, "_NET_WM_PID", XCB_ATOM_CARDINAL).value_or(0);
  facts.title = title_of(window);
  facts.content = ScreenRect{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
  return facts;
}

std::optional<WindowFacts> X11Clients::client_at(std::int32_t x, std::int32_t y) {
  std::optional<xcb_window_t> top = child_at(root_, x, y);
  if (!top) return std::nullopt;
  // Without a window manager the top-level window is the client itself.
  std::optional<xcb_window_t> client = client_below(*top);
  return describe(client.value_or(*top));
}

std::optional<WindowFacts> X11Clients::active_client() {
  std::optional<xcb_window_t> active = net_active_window(*this, root_);
  // A property that names no window is treated like a missing one, and the input focus decides.
  if (active && *active != XCB_NONE) return describe(*active);
  std::optional<xcb_window_t> focus = input_focus(connection_, root_);
  if (!focus) return std::nullopt;
  // The focus can sit on a child inside the client, hence the climb; with no WM_STATE on the way
  // up, the focused window is described as it is.
  std::optional<xcb_window_t> client = client_above(*focus);
  return describe(client.value_or(*focus));
}

std::vector<xcb_window_t> X11Clients::client_list() {
  auto bytes = property(root_, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
  // The stacking list comes first because clients relies on bottom-to-top order; _NET_CLIENT_LIST
  // is ordered by age instead. The last resort, the root's children, is in stacking order again.
  if (!bytes) bytes = property(root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
  if (!bytes) {
    std::optional<X11Tree> tree = read_x11_tree(connection_, root_);
    return tree ? tree->children : std::vector<xcb_window_t>{};
  }
  // The division drops a trailing partial id, and the copy below is sized by the result.
  std::vector<xcb_window_t> windows(bytes->size() / sizeof(xcb_window_t));
  // An empty list (Xwayland with no X11 client yet) has no bytes to copy from.
  if (!windows.empty()) {
    std::memcpy(windows.data(), bytes->data(), windows.size() * sizeof(xcb_window_t));
  }
  return windows;
}

std::vector<WindowFacts> X11Clients::clients(std::optional<std::uint32_t> pid) {
  std::vector<WindowFacts> found;
  std::vector<xcb_window_t> windows = client_list();
  // Topmost first, as in client_at.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    // A window without _NET_WM_PID yields nullopt, which differs from any given pid, so a filtered
    // list leaves it out. Testing this first spares the requests of describe for other processes.
    if (pid && cardinal_property(*it, "_NET_WM_PID", XCB_ATOM_CARDINAL) != pid) continue;
    std::optional<WindowFacts> facts = describe(*it);
    if (!facts) continue;
    // Only lists tell the class: a window under a point is wanted without it.
    facts->app_id = class_of(*it);
    found.push_back(std::move(*facts));
  }
  return found;
}

std::optional<std::string> X11Clients::root_text_property(const char* name) {
  // Any type is accepted, and a property that is set but empty gives an empty string, distinct
  // from nullopt.
  auto bytes = property(root_, atom(name), XCB_GET_PROPERTY_TYPE_ANY);
  if (!bytes) return std::nullopt;
  std::string text = text_of(bytes);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

}  // namespace desktop
