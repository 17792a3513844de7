#pragma once

#include "atspi/bus/dbus.h"
#include "atspi/windows/desktop_windows.h"

namespace tapdeck::atspi {

struct AccessibilityBus {
  PrivateConnection connection;
  // The desktop's accessibility switch was off and this run turned it on:
  // applications that were already running may still be publishing their trees.
  bool switched_on = false;
};

// Turns the desktop's accessibility switch (org.a11y.Status IsEnabled on the
// session bus) on, as assistive technologies do, and never off; the bus
// launcher also stores it as the user's setting toolkit-accessibility where
// GNOME's schemas are installed, and turns it off only when that setting
// goes back (there is no switch for the session alone). Then opens a private
// connection to the accessibility bus, found (in this order) through
// AT_SPI_BUS_ADDRESS, the AT_SPI_BUS property of the X root window (x11 may
// be null), or the org.a11y.Bus service of the session bus. No connection
// when none of them answers within `timeout_ms` each. Never starts a bus of
// its own (no D-Bus autolaunch) and never blocks longer than that.
AccessibilityBus open_accessibility_bus(DesktopWindows* windows, int timeout_ms);

// Opens a private connection to `address` and, for a message bus, says
// Hello. Null on failure.
PrivateConnection open_connection(const char* address, bool message_bus, int timeout_ms);

}  // namespace tapdeck::atspi
