#pragma once

// Owners for what libxcb hands out: the connection (always disconnected,
// even when connecting failed) and replies (malloc'ed, freed once); and the
// one bounded wait for a reply.

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace desktop {

struct XcbDisconnect {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

struct XcbFree {
  void operator()(void* memory) const { std::free(memory); }
};
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, XcbFree>;

// How long a reply may take. XCB itself waits for ever, so a stopped server, or
// one at the far end of a TCP connection that went silent, would stall every poll.
inline constexpr int kServerAnswerMilliseconds = 1000;

// Waits for the reply to request `sequence` at most kServerAnswerMilliseconds. A server
// that has not answered by then counts as lost: the connection is shut down, so that it
// reports an error from now on (xcb_connection_has_error) and every later wait returns
// at once. *reply is then null, as it is for an X error or a failed connection.
void await_x11_reply(xcb_connection_t* connection, unsigned int sequence, void** reply);

// Waits for one reply, bounded as above; an X error (e.g. BadWindow) is a value here,
// dropped in favour of the missing reply. `reply_function` names the reply type: XCB's
// reply functions are casts of the generic reply.
template <typename Reply, typename Cookie>
XcbReply<Reply> wait_reply(Reply* (*)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                           xcb_connection_t* connection, Cookie cookie) {
  void* reply = nullptr;
  await_x11_reply(connection, cookie.sequence, &reply);
  return XcbReply<Reply>(static_cast<Reply*>(reply));
}

}  // namespace desktop
