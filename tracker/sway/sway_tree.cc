/*
 * Finds one window in sway's JSON tree and turns its node into a description. describe_sway_window
 * parses the text, searches by container id and then by X11 id, and reads frame and visibility
 * from the node found. A missing or mistyped member leaves its field unset and does not fail the
 * lookup.
 */
#include "sway/sway_tree.h"

#include <nlohmann/json.hpp>
#include <vector>

namespace paneprobe {
namespace {

using nlohmann::json;

bool is_window_node(const json& node) {
  const json* type = node.contains("type") ? &node["type"] : nullptr;
  return type != nullptr && (*type == "con" || *type == "floating_con");
}

bool has_number(const json& node, const char* key, std::uint32_t wanted) {
  auto it = node.find(key);
  // A null or negative value does not match, and comparing in 64 bits keeps a larger number from
  // wrapping onto the wanted id.
  return it != node.end() && it->is_number_unsigned() && it->get<std::uint64_t>() == wanted;
}

// Depth-first over nodes and floating_nodes: the first window for which
// `matches` holds.
template <typename Match>
const json* find_node(const json& root, Match matches) {
  std::vector<const json*> todo{&root};
  while (!todo.empty()) {
    const json* node = todo.back();
    todo.pop_back();
    if (is_window_node(*node) && matches(*node)) return node;
    // The stack pops what was pushed last, so tiled children are visited before floating ones, and
    // the last sibling first.
    for (const char* children : {"floating_nodes", "nodes"}) {
      auto it = node->find(children);
      if (it == node->end() || !it->is_array()) continue;
      for (const json& child : *it) todo.push_back(&child);
    }
  }
  return nullptr;
}

std::optional<double> read_member(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

std::optional<WindowBounds> read_rect(const json& node, const char* key) {
  auto it = node.find(key);
  if (it == node.end() || !it->is_object()) return std::nullopt;
  auto x = read_member(*it, "x"), y = read_member(*it, "y");
  auto width = read_member(*it, "width"), height = read_member(*it, "height");
  if (!x || !y || !width || !height) return std::nullopt;
  return WindowBounds{*x, *y, *width, *height};
}

std::optional<WindowBounds> read_frame(const json& node) {
  std::optional<WindowBounds> frame = read_rect(node, "rect");
  std::optional<WindowBounds> title = read_rect(node, "deco_rect");
  // The rect lies below the title bar: y 145 and height 202 with a bar of 25 become y 120 and
  // height 227. Height 0 means no bar.
  if (frame && title && title->height > 0) {
    frame->y -= title->height;
    frame->height += title->height;
  }
  return frame;
}

}  // namespace

std::optional<WindowDescription> describe_sway_window(std::string_view tree_json,
                                                      std::uint32_t window_id) {
  const json tree = json::parse(tree_json, nullptr, false);
  if (tree.is_discarded()) return std::nullopt;
  const json* node = find_node(tree, [&](const json& n) { return has_number(n, "id", window_id); });
  // A second full pass, so that a container id anywhere in the tree beats an equal X11 id met
  // earlier.
  if (node == nullptr) {
    node = find_node(tree, [&](const json& n) { return has_number(n, "window", window_id); });
  }
  if (node == nullptr) return std::nullopt;
  WindowDescription description;
  description.bounds = read_frame(*node);
  auto visible = node->find("visible");
  if (visible != node->end() && visible->is_boolean()) description.on_screen = visible->get<bool>();
  return description;
}

}  // namespace paneprobe
