/*
 * Reads properties of accessible objects on demand. A reader first looks at the value kept in
 * NodeData, then waits for a request sent ahead or sends one now, and most readers keep what comes
 * back. Name, description, states, children, extents and text go through app.fresh before the kept
 * value is used; role, interfaces, parent and relations do not. Fields with two optional levels
 * tell "not asked yet" (outer level empty) from "asked, but nothing there" (inner level empty).
 */
#include "atspi/tree/node.h"

#include <atspi/atspi-constants.h>

#include <algorithm>

namespace tapdeck::atspi {
namespace {

// Sends a new request each time. It serves GetRole and GetRelationSet, for which no request sent
// ahead is looked up; the overload with `ahead` serves the members that have one.
Message ask_accessible(AtspiApp& app, NodeData& node, const char* member) {
  return app.call(new_accessible_call(app.ref_of(node), member));
}

// The reply to the request sent ahead in `ahead`, or else to the one that
// `make_request` builds for `node`, sent now.
template <typename MakeRequest>
Message answer(AtspiApp& app, NodeData& node, PendingReply& ahead, MakeRequest make_request) {
  if (ahead.in_flight()) return app.wait(ahead);
  return app.call(make_request(app.ref_of(node)));
}

// The Accessible property, from the request sent ahead in `ahead` if there is one. The queue
// goes on first: when this element's turn has come, its request goes with the others rather
// than twice.
Message ask_property(AtspiApp& app, NodeData& node, PendingReply& ahead, const char* property) {
  app.pump();
  return answer(app, node, ahead, [property](const ObjectRef& object) {
    return new_property_get(object, kAccessibleInterface, property);
  });
}

// Pumps before it looks at `ahead`, as ask_property does: the pump may be what puts this element's
// request in flight, and answer then waits for that one.
Message ask_accessible(AtspiApp& app, NodeData& node, PendingReply& ahead, const char* member) {
  app.pump();
  return answer(app, node, ahead,
                [member](const ObjectRef& object) { return new_accessible_call(object, member); });
}

// Stores in `field` what `read` makes of that answer, then lets the queued
// requests go: stored first, so that the queue does not ask for it again.
template <typename T, typename MakeRequest, typename Read>
void store_answer(AtspiApp& app, NodeData& node, PendingReply& ahead, MakeRequest make_request,
                  Read read, std::optional<std::optional<T>>& field) {
  Message reply = answer(app, node, ahead, make_request);
  // Assigning an optional to the double optional fills the outer level even when the value read is
  // empty. A failed read is therefore kept as "asked, nothing there" and does not lead to another
  // request while the field stands.
  field = read(reply.get());
  app.pump();
}

// An unreadable reply and a map without the key both give nothing, so the caller cannot tell a
// failed request from a widget without a placeholder.
std::optional<std::string> read_placeholder_attribute(DBusMessage* reply) {
  std::optional<std::map<std::string, std::string>> attributes = read_string_map_reply(reply);
  if (!attributes) return std::nullopt;
  auto found = attributes->find("placeholder-text");
  if (found == attributes->end()) return std::nullopt;
  return found->second;
}

// Controls that take their name from a label beside them.
bool labelled_control(std::uint32_t role) {
  switch (role) {
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_EDITBAR:
    case ATSPI_ROLE_COMBO_BOX:
    case ATSPI_ROLE_SPIN_BUTTON:
    case ATSPI_ROLE_SLIDER:
    case ATSPI_ROLE_CHECK_BOX:
    case ATSPI_ROLE_RADIO_BUTTON:
    case ATSPI_ROLE_TOGGLE_BUTTON:
    case ATSPI_ROLE_PUSH_BUTTON:
    case ATSPI_ROLE_LIST_BOX:
    case ATSPI_ROLE_PROGRESS_BAR:
    case ATSPI_ROLE_LEVEL_BAR:
      return true;
    default:
      return false;
  }
}

// The paths of the targets, inside the application, of the element's relations of one type.
std::optional<std::vector<std::string>> read_relation(AtspiApp& app, NodeData& node,
                                                      std::uint32_t relation) {
  // Fetches the whole relation set for a single type and keeps none of it; a caller that wants the
  // answer again has to store it.
  Message reply = ask_accessible(app, node, "GetRelationSet");
  const auto targets = read_relation_targets_reply(reply.get(), relation);
  if (!targets) return std::nullopt;
  std::vector<std::string> paths;
  for (const ObjectRef& target : *targets) {
    std::string path = app.path_in_app(target);
    // Targets outside the application have an empty path and drop out, so the list may end up
    // empty even though the relation has targets.
    if (!path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}

bool editable_text_field(AtspiApp& app, NodeData& node) {
  // The interface test comes first, so a widget without editable text costs no GetRole request.
  return has_interface(app, node, kEditableTextInterface) &&
         read_role(app, node) != ATSPI_ROLE_PASSWORD_TEXT;
}

}  // namespace

std::optional<std::string> read_name(AtspiApp& app, NodeData& node) {
  app.fresh(node);
  // This field has a single optional level: a failed read leaves it empty, and the next call asks
  // again. The description behaves the same way.
  if (!node.name) {
    node.name = read_string_property(ask_property(app, node, node.name_reply, "Name").get());
  }
  return node.name;
}

std::optional<std::string> read_description(AtspiApp& app, NodeData& node) {
  app.fresh(node);
  if (!node.description) {
    node.description =
        read_string_property(ask_property(app, node, node.description_reply, "Description").get());
  }
  return node.description;
}

std::optional<std::uint32_t> read_role(AtspiApp& app, NodeData& node) {
  // A failed GetRole is not remembered, so the next caller repeats it; a role once read is used
  // from then on without a request.
  if (!node.role) node.role = read_uint32_reply(ask_accessible(app, node, "GetRole").get());
  return node.role;
}

std::optional<StateBits> read_live_states(AtspiApp& app, NodeData& node) {
  app.fresh(node);
  std::optional<StateBits> states =
      read_states_reply(ask_accessible(app, node, node.states_reply, "GetState").get());
  // A failed read leaves the earlier set in place for read_states, although this caller gets
  // nothing.
  if (states) node.cached_states = states;
  return states;
}

std::optional<StateBits> read_states(AtspiApp& app, NodeData& node) {
  app.fresh(node);
  if (node.cached_states) return node.cached_states;
  return read_live_states(app, node);
}

// False has two meanings that the caller cannot tell apart: the interface is not in the list, or
// the request failed. The list is stored whole, so one GetInterfaces answers later questions about
// other interfaces too.
bool has_interface(AtspiApp& app, NodeData& node, const char* interface) {
  if (!node.interfaces) {
    Message reply = ask_accessible(app, node, node.interfaces_reply, "GetInterfaces");
    // A reply of another shape counts as no interfaces; a failed request is asked again.
    if (!is_method_return(reply)) return false;
    node.interfaces = read_string_array_reply(reply.get()).value_or(std::vector<std::string>());
  }
  return std::find(node.interfaces->begin(), node.interfaces->end(), interface) !=
         node.interfaces->end();
}

std::optional<std::string> read_parent(AtspiApp& app, NodeData& node) {
  if (!node.parent) {
    std::optional<ObjectRef> parent = read_object_property(
        app.call(new_property_get(app.ref_of(node), kAccessibleInterface, "Parent")).get());
    // A failed request is not stored and is tried again next time. A parent outside the
    // application is stored, as an empty path, and is not asked for again.
    if (!parent) return std::nullopt;
    node.parent = app.path_in_app(*parent);
  }
  return node.parent;
}

// The pointer leads into the node itself, so it holds only until node.children is reset or
// replaced. Null means that the list could not be read; an empty list means no children inside the
// application.
const std::vector<std::string>* read_children(AtspiApp& app, NodeData& node) {
  app.fresh(node);
  if (!node.children) {
    // Whether sent ahead or sent now, the request is waited for with the timeout meant for
    // children, not the one for ordinary calls.
    Message reply = node.children_reply.in_flight()
                        ? app.wait(node.children_reply, app.children_timeout_ms())
                        : app.call_bulk(new_accessible_call(app.ref_of(node), "GetChildren"),
                                        app.children_timeout_ms());
    app.pump();
    std::optional<std::vector<ObjectRef>> children = read_object_array_reply(reply.get());
    if (!children) return nullptr;
    std::vector<std::string> paths;
    for (const ObjectRef& child : *children) {
      std::string path = app.path_in_app(child);
      if (path.empty()) continue;
      // Saves asking each child for its parent when its window is looked up.
      NodeData& known = app.node(path);
      // Only fills a gap: a parent already known, perhaps from the child's own answer, is not
      // overwritten.
      if (!known.parent) known.parent = node.path;
      paths.push_back(std::move(path));
    }
    node.children = std::move(paths);
  }
  return &*node.children;
}

std::optional<Extents> read_extents(AtspiApp& app, NodeData& node) {
  app.fresh(node);
  if (!node.extents) {
    store_answer(
        app, node, node.extents_reply,
        [](const ObjectRef& object) { return new_extents_call(object, kCoordScreen); },
        read_extents_reply, node.extents);
  }
  // store_answer has filled the outer level even if the read failed, so this yields the inner
  // optional, which may be empty.
  return *node.extents;
}

std::optional<std::string> read_editable_text(AtspiApp& app, NodeData& node) {
  app.fresh(node);
  if (!node.text) {
    if (!editable_text_field(app, node) || !has_interface(app, node, kTextInterface)) {
      // Fills the outer level with an empty inner one, so that later calls return nothing without
      // going through these checks again.
      node.text = std::optional<std::string>();
      return std::nullopt;
    }
    store_answer(app, node, node.text_reply, new_text_call, read_string_reply, node.text);
  }
  return *node.text;
}

std::optional<std::string> read_placeholder(AtspiApp& app, NodeData& node) {
  app.fresh(node);
  if (!node.placeholder) {
    // Settled as "nothing there" before the check, so the early return already leaves a kept
    // answer; for an editable field store_answer then replaces it.
    node.placeholder = std::optional<std::string>();
    if (!editable_text_field(app, node)) return std::nullopt;
    store_answer(
        app, node, node.attributes_reply,
        [](const ObjectRef& object) { return new_accessible_call(object, "GetAttributes"); },
        read_placeholder_attribute, node.placeholder);
  }
  return *node.placeholder;
}

std::optional<bool> read_on_screen(AtspiApp& app, NodeData& node) {
  // Goes through the kept state set when there is one, so the answer is as old as that set.
  const std::optional<StateBits> states = read_states(app, node);
  if (!states) return std::nullopt;
  return has_state(*states,
                   app.shows_only_visible_state() ? ATSPI_STATE_VISIBLE : ATSPI_STATE_SHOWING);
}

// Relations are kept across epochs: a label does not move to another control.
std::optional<std::string> read_labelled_by(AtspiApp& app, NodeData& node) {
  if (!node.labelled_by) {
    const std::optional<std::uint32_t> role = read_role(app, node);
    // Returns before anything is stored, so an unreadable role is tried again later. From the next
    // step on the answer is kept, also when the relation set cannot be read.
    if (!role) return std::nullopt;
    node.labelled_by = std::optional<std::string>();
    // Spares every other role the GetRelationSet request.
    if (!labelled_control(*role)) return std::nullopt;
    const auto labels = read_relation(app, node, ATSPI_RELATION_LABELLED_BY);
    // With several labels the first one counts: targets "/a" and "/b" give "/a".
    if (labels && !labels->empty()) node.labelled_by = labels->front();
  }
  return *node.labelled_by;
}

std::optional<std::vector<std::string>> read_label_for(AtspiApp& app, NodeData& node) {
  // Not kept in the node: each call sends a new GetRelationSet.
  return read_relation(app, node, ATSPI_RELATION_LABEL_FOR);
}

}  // namespace tapdeck::atspi
