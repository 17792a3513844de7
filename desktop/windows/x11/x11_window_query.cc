/*
 * Keeps the facts about one followed window current while asking the X server only for the parts
 * marked stale. The atoms are interned once for a connection, and a window is then chosen to
 * follow. Each poll first drains the queued events, which set stale bits in the X11Watch, and then
 * refreshes. A refresh walks the tree if needed, sends a batch of requests whose cookies sit in
 * PartCookies, and redeems them into the watch's facts. If the walk or the read of the window
 * fails, the facts are emptied and everything is marked stale.
 */
#include "windows/x11/x11_window_query.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "windows/x11/x11_window_tree.h"
#include "windows/x11/xcb_handles.h"

namespace desktop {
namespace {

// The property request counts its length in 32-bit units, so this allows 256 bytes; atoms beyond
// the 64th are not read.
constexpr std::uint32_t kMaxListedAtoms = 64;
// A client flooding us with events must not hold a poll up for ever; past
// this many the rest waits for the next poll and this one reads everything.
constexpr int kMaxEventsPerPoll = 4096;

// The order matters: intern_x11_atoms assigns the ids to the fields of X11Atoms by position, 0 to
// 6, and expects the window type atoms to start right after the last name here.
const std::string_view kPropertyAtomNames[] = {
    "_NET_FRAME_EXTENTS",  "_NET_WM_STATE",          "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_BELOW", "_NET_WM_WINDOW_OPACITY", "_NET_WM_WINDOW_TYPE",
};

// Cookies of the requests for the parts being read; only those of `parts`
// are valid.
struct PartCookies {
  // The parts actually requested, which can be fewer than the caller asked for: send_part_requests
  // drops the frame's opacity when there is no frame.
  unsigned parts = 0;
  xcb_get_window_attributes_cookie_t attributes{};
  xcb_get_geometry_cookie_t geometry{};
  xcb_translate_coordinates_cookie_t origin{};
  xcb_get_property_cookie_t frame_extents{};
  xcb_get_property_cookie_t states{};
  xcb_get_property_cookie_t types{};
  xcb_get_property_cookie_t opacity{};
  // Asked of the frame, not the window, and redeemed in read_parts, because losing the frame does
  // not mean that the window is gone.
  xcb_get_property_cookie_t frame_opacity{};
};

// The first 0 leaves the property in place after reading, the second starts at its beginning; the
// length is in 32-bit units.
xcb_get_property_cookie_t request_list(xcb_connection_t* connection, xcb_window_t window,
                                       xcb_atom_t property, xcb_atom_t type, std::uint32_t length) {
  return xcb_get_property(connection, 0, window, property, type, 0, length);
}

void send_property_requests(xcb_connection_t* connection, const X11Atoms& atoms,
                            const X11Watch& watch, PartCookies* c) {
  xcb_window_t window = watch.window;
  if (c->parts & kStaleFrameExtents) {
    c->frame_extents = request_list(connection, window, atoms.frame_extents, XCB_ATOM_CARDINAL, 4);
  }
  if (c->parts & kStaleStates) {
    c->states = request_list(connection, window, atoms.wm_state, XCB_ATOM_ATOM, kMaxListedAtoms);
  }
  if (c->parts & kStaleTypes) {
    c->types = request_list(connection, window, atoms.window_type, XCB_ATOM_ATOM, kMaxListedAtoms);
  }
  if (c->parts & kStaleOpacity) {
    c->opacity = request_list(connection, window, atoms.window_opacity, XCB_ATOM_CARDINAL, 1);
  }
  if (c->parts & kStaleFrameOpacity) {
    c->frame_opacity =
        request_list(connection, watch.frame, atoms.window_opacity, XCB_ATOM_CARDINAL, 1);
  }
}

// Only sends, so that the server can work on all the requests during a single wait. The watch's
// root and frame must already be right, as two of the requests use them.
PartCookies send_part_requests(xcb_connection_t* connection, const X11Atoms& atoms,
                               const X11Watch& watch, unsigned parts) {
  PartCookies c;
  // A window without a frame has no frame opacity to read.
  c.parts = watch.frame == watch.window ? parts & ~kStaleFrameOpacity : parts;
  if (c.parts & kStaleAttributes)
    c.attributes = xcb_get_window_attributes(connection, watch.window);
  if (c.parts & kStaleGeometry) {
    c.geometry = xcb_get_geometry(connection, watch.window);
    // The geometry reply places a window relative to its parent, which may be a frame. Translating
    // the window's own point 0,0 gives the root position instead, inside the border: a top-level
    // window at x 10 with a border of 3 yields 13.
    c.origin = xcb_translate_coordinates(connection, watch.window, watch.root, 0, 0);
  }
  send_property_requests(connection, atoms, watch, &c);
  xcb_flush(connection);
  return c;
}

std::vector<std::uint32_t> property_values(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
  // A property of another type or item size counts as empty, just like an absent one, whose reply
  // has format 0.
  if (reply->format != 32 || reply->type != type) return {};
  int bytes = xcb_get_property_value_length(reply);
  // The length is in bytes and a format 32 item takes four, so a reply of 16 bytes gives 4 values.
  std::vector<std::uint32_t> values(static_cast<std::size_t>(bytes) / 4);
  // An empty property leaves data() null, which memcpy must not be given.
  if (!values.empty()) {
    std::memcpy(values.data(), xcb_get_property_value(reply), values.size() * 4);
  }
  return values;
}

// An absent property is a reply of type None; no reply at all means an
// error: the window is gone.
bool take_list(xcb_connection_t* connection, xcb_get_property_cookie_t cookie, xcb_atom_t type,
               std::vector<std::uint32_t>* values) {
  auto reply = wait_reply(xcb_get_property_reply, connection, cookie);
  // On failure the caller's old list stays as it was; an absent property, in contrast, empties it.
  if (!reply) return false;
  *values = property_values(reply.get(), type);
  return true;
}

bool take_cardinal(xcb_connection_t* connection, xcb_get_property_cookie_t cookie,
                   std::optional<std::uint32_t>* value) {
  std::vector<std::uint32_t> values;
  // Cleared before the wait, so neither an error nor an absent property leaves the previous number
  // behind. The return value tells those two apart.
  value->reset();
  if (!take_list(connection, cookie, XCB_ATOM_CARDINAL, &values)) return false;
  if (!values.empty()) *value = values[0];
  return true;
}

bool take_attributes(xcb_connection_t* connection, xcb_get_window_attributes_cookie_t cookie,
                     X11WindowFacts* facts) {
  auto reply = wait_reply(xcb_get_window_attributes_reply, connection, cookie);
  if (!reply) return false;
  // Viewable means that the window and all its ancestors are mapped, so a mapped window inside an
  // unmapped frame does not count.
  facts->viewable = reply->map_state == XCB_MAP_STATE_VIEWABLE;
  facts->override_redirect = reply->override_redirect != 0;
  return true;
}

bool take_geometry(xcb_connection_t* connection, const PartCookies& c, X11WindowFacts* facts) {
  auto geometry = wait_reply(xcb_get_geometry_reply, connection, c.geometry);
  // Awaited before the geometry is checked, so that a failure of the first does not leave the
  // second reply unclaimed.
  auto origin = wait_reply(xcb_translate_coordinates_reply, connection, c.origin);
  if (!geometry || !origin) return false;
  facts->root_x = origin->dst_x;
  facts->root_y = origin->dst_y;
  // X reports the size without the border, hence the border width is kept beside it.
  facts->width = geometry->width;
  facts->height = geometry->height;
  facts->border_width = geometry->border_width;
  return true;
}

// Every cookie is redeemed, even after a failure, so no reply is left queued.
bool take_window_parts(xcb_connection_t* connection, const PartCookies& c, X11WindowFacts* facts) {
  // The results are joined with &= because it still calls the right-hand side once present is
  // false; && would skip the remaining cookies.
  bool present = true;
  if (c.parts & kStaleAttributes) present &= take_attributes(connection, c.attributes, facts);
  if (c.parts & kStaleGeometry) present &= take_geometry(connection, c, facts);
  if (c.parts & kStaleFrameExtents) {
    present &= take_list(connection, c.frame_extents, XCB_ATOM_CARDINAL, &facts->frame_extents);
  }
  if (c.parts & kStaleStates) {
    present &= take_list(connection, c.states, XCB_ATOM_ATOM, &facts->states);
  }
  if (c.parts & kStaleTypes)
    present &= take_list(connection, c.types, XCB_ATOM_ATOM, &facts->types);
  if (c.parts & kStaleOpacity) present &= take_cardinal(connection, c.opacity, &facts->opacity);
  return present;
}

// Reads the parts; false when the window is gone. The frame may go while
// the window lives on (it is being reparented): the events about that are
// on their way and make the next poll look at the tree again.
bool read_parts(xcb_connection_t* connection, const X11Atoms& atoms, unsigned parts,
                X11Watch* watch) {
  PartCookies c = send_part_requests(connection, atoms, *watch, parts);
  bool present = take_window_parts(connection, c, &watch->facts);
  if (watch->frame == watch->window) {
    // A window that lost its frame would otherwise keep the opacity read from the old one.
    watch->facts.frame_opacity.reset();
  } else if ((c.parts & kStaleFrameOpacity) &&
             !take_cardinal(connection, c.frame_opacity, &watch->facts.frame_opacity)) {
    // Set after refresh_x11_watch cleared the stale bits, so it lasts until the next poll, while
    // this one still reports the window as present.
    watch->stale |= kStaleTree;
  }
  return present;
}

// Leaves window and ancestors alone: the next tree walk needs the old ancestors to take our events
// off those no longer above the window.
void forget(X11Watch* watch) {
  watch->facts = X11WindowFacts{};
  watch->stale = kStaleEverything;
}

}  // namespace

bool intern_x11_atoms(xcb_connection_t* connection, X11Atoms* atoms) {
  std::vector<std::string_view> names(std::begin(kPropertyAtomNames), std::end(kPropertyAtomNames));
  for (const WindowTypeLayer& type : kWindowTypeLayers) names.push_back(type.atom_name);
  std::vector<xcb_intern_atom_cookie_t> cookies;
  for (std::string_view name : names) {
    // The 0 makes the server create a missing atom, so the id is valid even before any client uses
    // the name. All requests go out before the first reply is awaited.
    cookies.push_back(xcb_intern_atom(connection, 0, name.size(), name.data()));
  }
  std::vector<xcb_atom_t> ids;
  for (xcb_intern_atom_cookie_t cookie : cookies) {
    auto reply = wait_reply(xcb_intern_atom_reply, connection, cookie);
    // A failed name still takes its slot, which keeps ids in step with names.
    ids.push_back(reply ? reply->atom : XCB_NONE);
  }
  if (xcb_connection_has_error(connection)) return false;
  *atoms = X11Atoms{ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6], {}};
  for (std::size_t i = 0; i < std::size(kWindowTypeLayers); ++i) {
    // With seven property names in front, the first window type is found at ids[7].
    atoms->type_layers.emplace_back(ids[std::size(kPropertyAtomNames) + i],
                                    kWindowTypeLayers[i].layer);
  }
  return true;
}

void follow_x11_window(xcb_connection_t* connection, xcb_window_t window, X11Watch* watch) {
  // Both calls need the old window and ancestors, so they come before the watch is reset.
  if (watch->window != XCB_NONE) unwatch_x11_windows(connection, {watch->window});
  unwatch_x11_windows(connection, watch->ancestors);
  *watch = X11Watch{};
  watch->window = window;
}

void take_x11_events(xcb_connection_t* connection, const X11Atoms& atoms, X11Watch* watch) {
  for (int taken = 0; taken < kMaxEventsPerPoll; ++taken) {
    // Null means an empty queue or a broken connection, so the caller has to check the connection
    // itself. Errors of unchecked requests, such as deselecting events on a destroyed window, also
    // arrive here.
    XcbReply<xcb_generic_event_t> event(xcb_poll_for_event(connection));
    if (!event) return;
    watch->stale |= stale_parts_after(*event, *watch, atoms);
  }
  watch->stale |= kStaleEverything;
}

bool refresh_x11_watch(xcb_connection_t* connection, const X11Atoms& atoms, X11Watch* watch) {
  unsigned parts = parts_to_read(*watch, atoms);
  if (parts == 0) return true;
  // The walk goes first because it finds the root and frame that the other requests need. It also
  // selects our events before anything is read, so a change made after the read is announced by an
  // event.
  if ((parts & kStaleTree) && !watch_x11_tree(connection, watch)) {
    forget(watch);
    return false;
  }
  // Cleared before the read, not after, since read_parts may mark the tree stale again.
  watch->stale = 0;
  if (!read_parts(connection, atoms, parts & ~kStaleTree, watch)) {
    forget(watch);
    return false;
  }
  return true;
}

}  // namespace desktop
