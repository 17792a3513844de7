#pragma once

// Which run of a compositor is at the other end of a local socket: its
// process id and the moment the process started (a process id alone comes
// back after a restart often enough). A compositor numbers its windows from
// 1 again each time it starts, so this tells which numbering an id belongs
// to.

#include <string>

namespace desktop {

// "<pid>.<start time>", or "<pid>" when /proc does not tell the start; empty
// when the socket names no process (not connected, another pid namespace).
std::string socket_peer_run(int fd);

}  // namespace desktop
