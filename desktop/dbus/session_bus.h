#pragma once

// The session bus as both tools use it: a private connection each (a bus
// that goes away ends the question with an error, never the process), and
// calls that wait no longer than their caller allows.

#include "dbus/dbus_handles.h"

namespace desktop::dbus {

// Null when there is no session bus to reach.
Connection open_session_bus();

// How long the bus itself may take to answer a question about its names.
inline constexpr int kBusAnswerMilliseconds = 500;

// Whether `name` has an owner on the bus; false also when the bus does not
// answer within timeout_ms.
bool bus_has_name(DBusConnection* connection, const char* name,
                  int timeout_ms = kBusAnswerMilliseconds);
// Whether the session bus can be reached and `name` has an owner there.
bool session_bus_has_name(const char* name);

// Sends the call and waits up to timeout_ms for its answer; null when the
// answer is an error (then in *error, when given) or none came.
Message call_with_timeout(DBusConnection* connection, DBusMessage* call, int timeout_ms,
                          Error* error = nullptr);

}  // namespace desktop::dbus
