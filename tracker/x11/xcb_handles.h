#pragma once

// Owners for what libxcb hands out: the connection (always disconnected,
// even when connecting failed) and replies (malloc'ed, freed once).

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace paneprobe {

struct XcbDisconnect {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

struct XcbFree {
  void operator()(void* memory) const { std::free(memory); }
};
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, XcbFree>;

// Waits for one reply; an X error (e.g. BadWindow) is a value here, dropped
// in favour of the missing reply.
template <typename Reply, typename Cookie>
XcbReply<Reply> wait_reply(Reply* (*reply_function)(xcb_connection_t*, Cookie,
                                                    xcb_generic_error_t**),
                           xcb_connection_t* connection, Cookie cookie) {
  xcb_generic_error_t* error = nullptr;
  XcbReply<Reply> reply(reply_function(connection, cookie, &error));
  std::free(error);
  return reply;
}

}  // namespace paneprobe
