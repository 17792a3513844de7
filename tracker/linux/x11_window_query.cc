/*
 * Polls one X11 window by sending a batch of requests, collecting the replies and turning them
 * into plain facts. The caller's X11Ancestry carries the window's parent, root and frame from poll
 * to poll, which lets the frame's opacity join the batch. If the tree reply agrees with that
 * cache, the poll is done after the batch; otherwise the ancestors are walked again and the facts
 * that depended on the old place are fetched anew. intern_x11_atoms() has to fill the atoms before
 * the first query, on the same connection.
 */
#include "linux/x11_window_query.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "linux/xcb_handles.h"

namespace paneprobe {
namespace {

// Deeper nesting than this below the root is no real window manager's; the
// cap keeps a corrupt tree from looping us.
constexpr int kMaxAncestors = 64;
// Property lengths are counted in 32-bit units and an atom fills one, so this is also the number
// of atoms read; a longer list is cut there.
constexpr std::uint32_t kMaxListedAtoms = 64;

// The order matters: intern_x11_atoms() assigns the resulting ids to the fields of X11Atoms by
// position.
const std::string_view kPropertyAtomNames[] = {
    "_NET_FRAME_EXTENTS",  "_NET_WM_STATE",          "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_BELOW", "_NET_WM_WINDOW_OPACITY", "_NET_WM_WINDOW_TYPE",
};

// Holds the batch between sending and collecting. frame_opacity is set only when a frame other
// than the window itself is already known.
struct PollCookies {
  xcb_get_window_attributes_cookie_t attributes;
  xcb_get_geometry_cookie_t geometry;
  xcb_translate_coordinates_cookie_t origin;
  xcb_query_tree_cookie_t tree;
  xcb_get_property_cookie_t frame_extents;
  xcb_get_property_cookie_t states;
  xcb_get_property_cookie_t types;
  xcb_get_property_cookie_t opacity;
  std::optional<xcb_get_property_cookie_t> frame_opacity;
};

// A null member means that its request failed or, for frame_opacity, was perhaps not sent.
struct PollReplies {
  XcbReply<xcb_get_window_attributes_reply_t> attributes;
  XcbReply<xcb_get_geometry_reply_t> geometry;
  XcbReply<xcb_translate_coordinates_reply_t> origin;
  XcbReply<xcb_query_tree_reply_t> tree;
  XcbReply<xcb_get_property_reply_t> frame_extents;
  XcbReply<xcb_get_property_reply_t> states;
  XcbReply<xcb_get_property_reply_t> types;
  XcbReply<xcb_get_property_reply_t> opacity;
  XcbReply<xcb_get_property_reply_t> frame_opacity;
};

// Reads from the start of the property and leaves it in place (the 0 after the connection is the
// delete flag). The length is in 32-bit units, so 4 fetches up to 16 bytes.
xcb_get_property_cookie_t request_list(xcb_connection_t* connection, xcb_window_t window,
                                       xcb_atom_t property, xcb_atom_t type, std::uint32_t length) {
  return xcb_get_property(connection, 0, window, property, type, 0, length);
}

// Waits for nothing: the cookies are redeemed later, which is what keeps the batch to one round
// trip. Pass XCB_NONE as frame when it is not known yet.
PollCookies send_poll_requests(xcb_connection_t* connection, const X11Atoms& atoms,
                               xcb_window_t window, xcb_window_t root, xcb_window_t frame) {
  PollCookies c;
  c.attributes = xcb_get_window_attributes(connection, window);
  c.geometry = xcb_get_geometry(connection, window);
  // Translating the window's own (0, 0) gives its origin in root coordinates, whereas the geometry
  // reply is relative to the parent.
  c.origin = xcb_translate_coordinates(connection, window, root, 0, 0);
  c.tree = xcb_query_tree(connection, window);
  c.frame_extents = request_list(connection, window, atoms.frame_extents, XCB_ATOM_CARDINAL, 4);
  c.states = request_list(connection, window, atoms.wm_state, XCB_ATOM_ATOM, kMaxListedAtoms);
  c.types = request_list(connection, window, atoms.window_type, XCB_ATOM_ATOM, kMaxListedAtoms);
  c.opacity = request_list(connection, window, atoms.window_opacity, XCB_ATOM_CARDINAL, 1);
  // For a window without a separate frame this would ask for the same property a second time.
  if (frame != XCB_NONE && frame != window) {
    c.frame_opacity = request_list(connection, frame, atoms.window_opacity, XCB_ATOM_CARDINAL, 1);
  }
  xcb_flush(connection);
  return c;
}

// Every cookie is redeemed, even after a failure, so no reply is left queued.
PollReplies collect_poll_replies(xcb_connection_t* connection, const PollCookies& c) {
  PollReplies r;
  r.attributes = wait_reply(xcb_get_window_attributes_reply, connection, c.attributes);
  r.geometry = wait_reply(xcb_get_geometry_reply, connection, c.geometry);
  r.origin = wait_reply(xcb_translate_coordinates_reply, connection, c.origin);
  r.tree = wait_reply(xcb_query_tree_reply, connection, c.tree);
  r.frame_extents = wait_reply(xcb_get_property_reply, connection, c.frame_extents);
  r.states = wait_reply(xcb_get_property_reply, connection, c.states);
  r.types = wait_reply(xcb_get_property_reply, connection, c.types);
  r.opacity = wait_reply(xcb_get_property_reply, connection, c.opacity);
  if (c.frame_opacity) {
    r.frame_opacity = wait_reply(xcb_get_property_reply, connection, *c.frame_opacity);
  }
  return r;
}

// A property that is not set comes back with type None and format 0, so it gives an empty list, as
// do a failed request and a value of another type. The format check makes the division by 4 and
// the copy as 32-bit values valid.
std::vector<std::uint32_t> property_values(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
  if (reply == nullptr || reply->format != 32 || reply->type != type) return {};
  int bytes = xcb_get_property_value_length(reply);
  std::vector<std::uint32_t> values(static_cast<std::size_t>(bytes) / 4);
  // An empty property leaves data() null, which memcpy must not be given.
  if (!values.empty()) {
    std::memcpy(values.data(), xcb_get_property_value(reply), values.size() * 4);
  }
  return values;
}

// Keeps an unset property (nullopt) apart from one set to 0, which for an opacity means fully
// transparent.
std::optional<std::uint32_t> cardinal_value(const xcb_get_property_reply_t* reply) {
  std::vector<std::uint32_t> values = property_values(reply, XCB_ATOM_CARDINAL);
  if (values.empty()) return std::nullopt;
  return values[0];
}

// The origin, geometry and attributes replies must not be null; query_x11_window() checks that
// first. The property replies may be, and then give empty lists or nullopt.
X11WindowFacts facts_from_replies(const PollReplies& r) {
  X11WindowFacts facts;
  facts.root_x = r.origin->dst_x;
  facts.root_y = r.origin->dst_y;
  facts.width = r.geometry->width;
  facts.height = r.geometry->height;
  facts.border_width = r.geometry->border_width;
  facts.viewable = r.attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  facts.override_redirect = r.attributes->override_redirect != 0;
  facts.frame_extents = property_values(r.frame_extents.get(), XCB_ATOM_CARDINAL);
  facts.states = property_values(r.states.get(), XCB_ATOM_ATOM);
  facts.types = property_values(r.types.get(), XCB_ATOM_ATOM);
  facts.opacity = cardinal_value(r.opacity.get());
  facts.frame_opacity = cardinal_value(r.frame_opacity.get());
  return facts;
}

// Walks up from the window to the child of the root: that is the frame a
// reparenting window manager put around it.
bool find_frame(xcb_connection_t* connection, xcb_window_t window,
                const xcb_query_tree_reply_t& tree, X11Ancestry* ancestry) {
  // With the window in A, A in F and F in the root, the walk ends with frame F, while the cached
  // parent is A. If the parent is the root, the loop does not run and the window is its own frame.
  xcb_window_t frame = window;
  xcb_window_t up = tree.parent;
  for (int depth = 0; up != XCB_NONE && up != tree.root; ++depth) {
    // Giving up leaves the cache unwritten here; the caller then clears it and reports no window
    // for this poll.
    if (depth == kMaxAncestors) return false;
    frame = up;
    // Each level costs a round trip of its own, since the next parent is known only from this
    // reply.
    auto reply = wait_reply(xcb_query_tree_reply, connection, xcb_query_tree(connection, up));
    if (!reply) return false;
    up = reply->parent;
  }
  *ancestry = X11Ancestry{window, tree.root, tree.parent, frame};
  return true;
}

// The slow path after the window moved in the tree: the frame's opacity, and
// the origin again if the window turned out to live on another screen's root.
bool refresh_after_reparent(xcb_connection_t* connection, const X11Atoms& atoms,
                            xcb_window_t window, xcb_window_t asked_root,
                            const xcb_query_tree_reply_t& tree, X11Ancestry* ancestry,
                            X11WindowFacts* facts) {
  if (!find_frame(connection, window, tree, ancestry)) return false;
  // The batch measured the origin against asked_root, so on another screen those coordinates do
  // not apply.
  if (tree.root != asked_root) {
    auto origin = wait_reply(xcb_translate_coordinates_reply, connection,
                             xcb_translate_coordinates(connection, window, tree.root, 0, 0));
    if (!origin) return false;
    facts->root_x = origin->dst_x;
    facts->root_y = origin->dst_y;
  }
  // The batch may have read the opacity of the former frame, which must not survive if the window
  // now has none.
  facts->frame_opacity.reset();
  if (ancestry->frame != window) {
    auto opacity = wait_reply(
        xcb_get_property_reply, connection,
        request_list(connection, ancestry->frame, atoms.window_opacity, XCB_ATOM_CARDINAL, 1));
    facts->frame_opacity = cardinal_value(opacity.get());
  }
  return true;
}

}  // namespace

// Sends all the names first and then collects, so the number of atoms does not add round trips.
// The atoms are written only on success.
bool intern_x11_atoms(xcb_connection_t* connection, X11Atoms* atoms) {
  std::vector<std::string_view> names(std::begin(kPropertyAtomNames), std::end(kPropertyAtomNames));
  for (const WindowTypeLayer& type : kWindowTypeLayers) names.push_back(type.atom_name);
  std::vector<xcb_intern_atom_cookie_t> cookies;
  for (std::string_view name : names) {
    // The 0 asks the server to create a missing atom. An atom no client has used yet thus gets its
    // final id now and is recognized when a window uses it later.
    cookies.push_back(xcb_intern_atom(connection, 0, name.size(), name.data()));
  }
  std::vector<xcb_atom_t> ids;
  for (xcb_intern_atom_cookie_t cookie : cookies) {
    auto reply = wait_reply(xcb_intern_atom_reply, connection, cookie);
    // A failed reply still takes its place in the list, because the ids are matched to the names
    // by index.
    ids.push_back(reply ? reply->atom : XCB_NONE);
  }
  if (xcb_connection_has_error(connection)) return false;
  *atoms = X11Atoms{ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6], {}};
  // The window type atoms follow the seven property atoms, so type i is at ids[7 + i].
  for (std::size_t i = 0; i < std::size(kWindowTypeLayers); ++i) {
    atoms->type_layers.emplace_back(ids[std::size(kPropertyAtomNames) + i],
                                    kWindowTypeLayers[i].layer);
  }
  return true;
}

std::optional<X11WindowFacts> query_x11_window(xcb_connection_t* connection, const X11Atoms& atoms,
                                               xcb_window_t window, xcb_window_t default_root,
                                               X11Ancestry* ancestry) {
  // The cache describes one window. For another one the default root is a first guess, and no
  // frame can be asked for.
  bool known = ancestry->window == window;
  xcb_window_t root = known ? ancestry->root : default_root;
  PollCookies cookies =
      send_poll_requests(connection, atoms, window, root, known ? ancestry->frame : XCB_NONE);
  PollReplies replies = collect_poll_replies(connection, cookies);
  // These four exist for any live window, so a missing one means the window is gone or the
  // connection failed. The cache is cleared so that a later window with the same id is not matched
  // against the old place.
  if (!replies.attributes || !replies.geometry || !replies.origin || !replies.tree) {
    *ancestry = X11Ancestry{};
    return std::nullopt;
  }
  X11WindowFacts facts = facts_from_replies(replies);
  const xcb_query_tree_reply_t& tree = *replies.tree;
  // Same parent and root as before: the origin and the frame's opacity in the batch were asked of
  // the right windows, and no further request is needed.
  if (known && tree.parent == ancestry->parent && tree.root == ancestry->root) return facts;
  // Reached on the first poll of a window and after a reparenting. On success the cache is
  // renewed, so the next poll can take the short way.
  if (!refresh_after_reparent(connection, atoms, window, root, tree, ancestry, &facts)) {
    *ancestry = X11Ancestry{};
    return std::nullopt;
  }
  return facts;
}

}  // namespace paneprobe
