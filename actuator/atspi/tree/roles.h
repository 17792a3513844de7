#pragma once

// How AT-SPI roles and names read in the one role vocabulary (the macOS AX
// roles) that tapdeck reports on every platform.

#include <cstdint>
#include <string_view>

#include "atspi/bus/protocol.h"

namespace tapdeck::atspi {

// The AX role of an element with AT-SPI role `role` and state set `states`
// (single- or multi-line text). `top_level` says that the element is a child
// of its application, which makes it a window whatever its own role says.
// Roles without an entry in the table read as "AXUnknown".
std::string_view ax_role_for(std::uint32_t role, StateBits states, bool top_level);

// The AX subrole of AT-SPI role `role`: "AXSortButton" for a table's column
// header (a button by its role); empty for any other.
std::string_view ax_subrole_for(std::uint32_t role);

// True for a GTK 4 stand-in name: GTK 4 names an unnamed widget after its
// class ("GtkEntry", "GtkTextView"), which is no label.
bool is_class_name_placeholder(std::string_view name);

}  // namespace tapdeck::atspi
