#include "atspi/atspi_x11.h"

#include <cstdlib>
#include <cstring>

namespace tapdeck::atspi {
namespace {

// Windows nest only a few levels below the root (frame, client, child
// windows); a bound keeps a strange server from walking us in circles.
constexpr int kMaxDepth = 16;
constexpr std::uint32_t kMaxPropertyWords = 1 << 16;

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> owned(Reply* reply) {
  return ReplyPtr<Reply>(reply, &std::free);
}

}  // namespace

std::unique_ptr<X11Windows> X11Windows::open() {
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return nullptr;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::unique_ptr<X11Windows>(new X11Windows(connection, screens.data->root));
}

X11Windows::X11Windows(xcb_connection_t* connection, xcb_window_t root)
    : connection_(connection), root_(root) {}

X11Windows::~X11Windows() {
  xcb_disconnect(connection_);
}

xcb_atom_t X11Windows::atom(const char* name) {
  auto reply = owned(xcb_intern_atom_reply(
      connection_,
      xcb_intern_atom(connection_, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
      nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::optional<std::vector<std::uint8_t>> X11Windows::property(xcb_window_t window,
                                                              xcb_atom_t property,
                                                              xcb_atom_t type) {
  if (property == XCB_ATOM_NONE) return std::nullopt;
  auto reply = owned(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, property, type, 0, kMaxPropertyWords),
      nullptr));
  if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
  const auto* bytes = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
  const int length = xcb_get_property_value_length(reply.get());
  return std::vector<std::uint8_t>(bytes, bytes + (length > 0 ? length : 0));
}

std::optional<std::uint32_t> X11Windows::cardinal_property(xcb_window_t window, const char* name,
                                                           xcb_atom_t type) {
  auto bytes = property(window, atom(name), type);
  if (!bytes || bytes->size() < 4) return std::nullopt;
  std::uint32_t value = 0;
  std::memcpy(&value, bytes->data(), sizeof value);
  return value;
}

std::optional<FrameExtents> X11Windows::gtk_frame_extents(xcb_window_t window) {
  auto bytes = property(window, atom("_GTK_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
  if (!bytes || bytes->size() < 4 * sizeof(std::uint32_t)) return std::nullopt;
  std::uint32_t values[4];
  std::memcpy(values, bytes->data(), sizeof values);
  return FrameExtents{static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1]),
                      static_cast<std::int32_t>(values[2]), static_cast<std::int32_t>(values[3])};
}

bool X11Windows::has_wm_state(xcb_window_t window) {
  return property(window, atom("WM_STATE"), XCB_GET_PROPERTY_TYPE_ANY).has_value();
}

std::optional<xcb_window_t> X11Windows::child_at(xcb_window_t window, std::int32_t x,
                                                 std::int32_t y) {
  auto reply = owned(xcb_translate_coordinates_reply(
      connection_,
      xcb_translate_coordinates(connection_, root_, window, static_cast<std::int16_t>(x),
                                static_cast<std::int16_t>(y)),
      nullptr));
  if (!reply || reply->child == XCB_NONE) return std::nullopt;
  return reply->child;
}

std::optional<xcb_window_t> X11Windows::parent_of(xcb_window_t window) {
  auto reply =
      owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
  if (!reply || reply->parent == XCB_NONE) return std::nullopt;
  return reply->parent;
}

std::vector<xcb_window_t> X11Windows::children_of(xcb_window_t window) {
  auto reply =
      owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
  if (!reply) return {};
  const xcb_window_t* children = xcb_query_tree_children(reply.get());
  return std::vector<xcb_window_t>(children,
                                   children + xcb_query_tree_children_length(reply.get()));
}

// The client inside a window manager frame: the first window with WM_STATE
// in the frame's subtree, topmost first.
std::optional<xcb_window_t> X11Windows::client_below(xcb_window_t top) {
  std::vector<xcb_window_t> level{top};
  for (int depth = 0; depth < kMaxDepth && !level.empty(); ++depth) {
    std::vector<xcb_window_t> next;
    for (const xcb_window_t window : level) {
      if (has_wm_state(window)) return window;
      std::vector<xcb_window_t> children = children_of(window);
      next.insert(next.end(), children.rbegin(), children.rend());
    }
    level = std::move(next);
  }
  return std::nullopt;
}

std::optional<xcb_window_t> X11Windows::client_above(xcb_window_t window) {
  for (int depth = 0; depth < kMaxDepth && window != root_; ++depth) {
    if (has_wm_state(window)) return window;
    std::optional<xcb_window_t> parent = parent_of(window);
    if (!parent) return std::nullopt;
    window = *parent;
  }
  return std::nullopt;
}

std::string X11Windows::title_of(xcb_window_t window) {
  auto title = property(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
  if (!title) title = property(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
  return title ? std::string(title->begin(), title->end()) : std::string();
}

std::optional<ClientWindow> X11Windows::describe(xcb_window_t window) {
  auto geometry =
      owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
  auto origin = owned(xcb_translate_coordinates_reply(
      connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
  if (!geometry || !origin) return std::nullopt;
  ClientWindow client;
  client.window = window;
  client.pid = cardinal_property(window, "_NET_WM_PID", XCB_ATOM_CARDINAL).value_or(0);
  client.title = title_of(window);
  client.root_x = origin->dst_x;
  client.root_y = origin->dst_y;
  client.width = geometry->width;
  client.height = geometry->height;
  return client;
}

std::optional<ClientWindow> X11Windows::client_at(std::int32_t x, std::int32_t y) {
  std::optional<xcb_window_t> top = child_at(root_, x, y);
  if (!top) return std::nullopt;
  // Without a window manager the top-level window is the client itself.
  std::optional<xcb_window_t> client = client_below(*top);
  return describe(client.value_or(*top));
}

std::optional<ClientWindow> X11Windows::active_client() {
  std::optional<std::uint32_t> active =
      cardinal_property(root_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
  if (active && *active != XCB_NONE) return describe(*active);
  auto focus =
      owned(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
      focus->focus == root_) {
    return std::nullopt;
  }
  std::optional<xcb_window_t> client = client_above(focus->focus);
  return describe(client.value_or(focus->focus));
}

std::vector<xcb_window_t> X11Windows::client_list() {
  auto bytes = property(root_, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
  if (!bytes) bytes = property(root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
  if (!bytes) return children_of(root_);
  std::vector<xcb_window_t> windows(bytes->size() / sizeof(xcb_window_t));
  std::memcpy(windows.data(), bytes->data(), windows.size() * sizeof(xcb_window_t));
  return windows;
}

std::vector<ClientWindow> X11Windows::clients_of(std::uint32_t pid) {
  std::vector<ClientWindow> clients;
  std::vector<xcb_window_t> windows = client_list();
  // Topmost first, as in client_at.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (cardinal_property(*it, "_NET_WM_PID", XCB_ATOM_CARDINAL) != pid) continue;
    if (std::optional<ClientWindow> client = describe(*it)) clients.push_back(*client);
  }
  return clients;
}

std::optional<std::string> X11Windows::root_text_property(const char* name) {
  auto bytes = property(root_, atom(name), XCB_GET_PROPERTY_TYPE_ANY);
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

}  // namespace tapdeck::atspi
