#pragma once

// Reading one property of one accessible object: from what the application
// already told us (the bulk cache, a reply sent ahead, an earlier answer) or
// else by asking. Each returns nothing when the property cannot be read.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "atspi/tree/app.h"

namespace tapdeck::atspi {

std::optional<std::string> read_name(AtspiApp& app, NodeData& node);
std::optional<std::string> read_description(AtspiApp& app, NodeData& node);
std::optional<std::uint32_t> read_role(AtspiApp& app, NodeData& node);
// The state set as it is now, never from the cache.
std::optional<StateBits> read_live_states(AtspiApp& app, NodeData& node);
// The state set as far as the role needs it (single or multi-line text).
std::optional<StateBits> read_states(AtspiApp& app, NodeData& node);
bool has_interface(AtspiApp& app, NodeData& node, const char* interface);
// The parent's path; "" when the parent is outside the application (the desktop).
std::optional<std::string> read_parent(AtspiApp& app, NodeData& node);
const std::vector<std::string>* read_children(AtspiApp& app, NodeData& node);
// Extents as the application reports them (window-relative on GTK 4).
std::optional<Extents> read_extents(AtspiApp& app, NodeData& node);
// The text of an editable text widget; nothing for other widgets and for
// password fields, whose text is never read.
std::optional<std::string> read_editable_text(AtspiApp& app, NodeData& node);
// The placeholder-text object attribute of an editable text widget.
std::optional<std::string> read_placeholder(AtspiApp& app, NodeData& node);
// Whether the element is on screen by its states: SHOWING, or VISIBLE where the toolkit sets
// only that (GTK 4). Nothing when the states cannot be read.
std::optional<bool> read_on_screen(AtspiApp& app, NodeData& node);
// The path of the element that labels a control (its LABELLED_BY relation), asked only of
// controls that a label can name; nothing for others.
std::optional<std::string> read_labelled_by(AtspiApp& app, NodeData& node);
// The paths of the elements that this one labels (its LABEL_FOR relation).
std::optional<std::vector<std::string>> read_label_for(AtspiApp& app, NodeData& node);

}  // namespace tapdeck::atspi
