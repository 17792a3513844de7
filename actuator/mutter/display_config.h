#pragma once

#include <dbus/dbus.h>

#include <optional>
#include <vector>

#include "mutter/monitor_layout.h"

namespace tapdeck::mutter {

// The logical monitors of an answer to org.gnome.Mutter.DisplayConfig
// GetCurrentState; nullopt when the answer does not have its shape. A
// monitor without a current mode is left out.
std::optional<std::vector<LogicalMonitor>> parse_current_state(DBusMessage* reply);

}  // namespace tapdeck::mutter
