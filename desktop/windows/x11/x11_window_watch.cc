#include "windows/x11/x11_window_watch.h"

#include <algorithm>
#include <utility>

namespace desktop {
namespace {

constexpr std::uint8_t kSentByClientBit = 0x80;

bool watched(const X11Watch& watch, xcb_window_t window) {
  return window != XCB_NONE &&
         (window == watch.window || std::find(watch.ancestors.begin(), watch.ancestors.end(),
                                              window) != watch.ancestors.end());
}

unsigned property_part(const xcb_property_notify_event_t& event, const X11Watch& watch,
                       const X11Atoms& atoms) {
  if (event.window == watch.window) {
    if (event.atom == atoms.frame_extents) return kStaleFrameExtents;
    if (event.atom == atoms.wm_state) return kStaleStates;
    if (event.atom == atoms.window_type) return kStaleTypes;
    if (event.atom == atoms.window_opacity) return kStaleOpacity;
    return 0;
  }
  if (event.window == watch.frame && event.atom == atoms.window_opacity) {
    return kStaleFrameOpacity;
  }
  return 0;
}

// The window the event is about (not the one it was reported on).
template <typename Event>
xcb_window_t subject(const xcb_generic_event_t& event) {
  return reinterpret_cast<const Event&>(event).window;
}

// The window a structure event is about and the part that its change makes
// stale; nothing for any other event.
std::pair<xcb_window_t, unsigned> structure_change(const xcb_generic_event_t& event) {
  switch (event.response_type & ~kSentByClientBit) {
    case XCB_CONFIGURE_NOTIFY:
      return {subject<xcb_configure_notify_event_t>(event), kStaleGeometry};
    case XCB_GRAVITY_NOTIFY:
      return {subject<xcb_gravity_notify_event_t>(event), kStaleGeometry};
    case XCB_MAP_NOTIFY:
      return {subject<xcb_map_notify_event_t>(event), kStaleAttributes};
    case XCB_UNMAP_NOTIFY:
      return {subject<xcb_unmap_notify_event_t>(event), kStaleAttributes};
    case XCB_REPARENT_NOTIFY:
      return {subject<xcb_reparent_notify_event_t>(event), kStaleTree};
    case XCB_DESTROY_NOTIFY:
      return {subject<xcb_destroy_notify_event_t>(event), kStaleTree};
    default:
      return {XCB_NONE, 0};
  }
}

}  // namespace

unsigned stale_parts_after(const xcb_generic_event_t& event, const X11Watch& watch,
                           const X11Atoms& atoms) {
  // Errors here only come from taking our event mask off windows that no
  // longer exist; the requests that read are checked where they are made.
  if ((event.response_type & ~kSentByClientBit) == XCB_PROPERTY_NOTIFY) {
    return property_part(reinterpret_cast<const xcb_property_notify_event_t&>(event), watch, atoms);
  }
  auto [window, part] = structure_change(event);
  return watched(watch, window) ? part : 0;
}

unsigned parts_to_read(const X11Watch& watch, const X11Atoms& atoms) {
  if (watch.stale & kStaleTree) return kStaleEverything;
  unsigned parts = watch.stale;
  if (x11_layer_depends_on_override_redirect(watch.facts, atoms)) parts |= kStaleAttributes;
  return parts;
}

}  // namespace desktop
