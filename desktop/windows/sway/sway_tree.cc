/*
 * Turns the JSON text of a sway tree into flat lists of windows and containers, and looks one up
 * by number. read_sway_tree parses the text, collect walks the nodes depth first and sorts what
 * read_facts makes of each container into four lists, and three of those are joined into the
 * topmost-first order. A field that is missing, of the wrong type or out of range becomes an empty
 * or default value instead of failing the whole tree. Nothing is kept between calls, so
 * find_sway_window works on whatever tree its caller holds.
 */
#include "windows/sway/sway_tree.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

namespace desktop {
namespace {

using nlohmann::json;

// sway's trees are a few levels deep; deeper nodes are no windows of ours and
// would only take the stack.
constexpr int kMaxTreeDepth = 256;

// Sums of sway's 32-bit numbers are held to 32 bits, not wrapped.
std::int32_t clamped(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

bool is_container(const json& node) {
  auto type = node.find("type");
  return type != node.end() && (*type == "con" || *type == "floating_con");
}

std::optional<std::uint32_t> read_number(const json& node, const char* key) {
  auto it = node.find(key);
  // Negative numbers parse as signed, so they are turned away here, as is a null "window".
  if (it == node.end() || !it->is_number_unsigned()) return std::nullopt;
  const std::uint64_t value = it->get<std::uint64_t>();
  // Without this check 4294967301 would be cut to its low bits and pass for id 5.
  if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::optional<std::int32_t> read_int(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  // A number out of range (or a fraction's) would not convert.
  const double value = it->get<double>();
  // A double holds every 32-bit integer exactly, so comparing loses nothing. A fraction in range
  // is cut toward zero below: 10.7 gives 10.
  if (!(value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::optional<ScreenRect> read_rect(const json& node, const char* key) {
  auto it = node.find(key);
  if (it == node.end() || !it->is_object()) return std::nullopt;
  auto x = read_int(*it, "x"), y = read_int(*it, "y");
  auto width = read_int(*it, "width"), height = read_int(*it, "height");
  if (!x || !y || !width || !height) return std::nullopt;
  return ScreenRect{*x, *y, *width, *height};
}

std::optional<ScreenRect> read_frame(const json& node) {
  std::optional<ScreenRect> frame = read_rect(node, "rect");
  std::optional<ScreenRect> title = read_rect(node, "deco_rect");
  // Only the title bar's height counts. A rect at y 25 with height 999 under a bar of 25 gives a
  // frame at y 0 with height 1024: the bottom edge stays put.
  if (frame && title && title->height > 0) {
    frame->y = clamped(std::int64_t{frame->y} - title->height);
    frame->height = clamped(std::int64_t{frame->height} + title->height);
  }
  return frame;
}

// window_rect is relative to rect.
ScreenRect read_content(const json& node) {
  // Without a window_rect the content has no width or height, so no point lies in it.
  const ScreenRect outer = read_rect(node, "rect").value_or(ScreenRect{});
  const ScreenRect inner = read_rect(node, "window_rect").value_or(ScreenRect{});
  return ScreenRect{clamped(std::int64_t{outer.x} + inner.x),
                    clamped(std::int64_t{outer.y} + inner.y), inner.width, inner.height};
}

// A native window's app id, or an Xwayland window's WM_CLASS class.
std::string read_app_id(const json& node) {
  auto app_id = node.find("app_id");
  if (app_id != node.end() && app_id->is_string()) return app_id->get<std::string>();
  auto properties = node.find("window_properties");
  if (properties == node.end() || !properties->is_object()) return {};
  auto found = properties->find("class");
  return found != properties->end() && found->is_string() ? found->get<std::string>() : "";
}

WindowFacts read_facts(const json& node) {
  WindowFacts facts;
  facts.id = read_number(node, "id").value_or(0);
  facts.x11_id = read_number(node, "window").value_or(0);
  facts.pid = read_number(node, "pid").value_or(0);
  auto name = node.find("name");
  if (name != node.end() && name->is_string()) facts.title = name->get<std::string>();
  facts.app_id = read_app_id(node);
  facts.frame = read_frame(node);
  facts.content = read_content(node);
  auto shell = node.find("shell");
  // A node that names no shell counts as native.
  facts.content_relative = shell == node.end() || *shell != "xwayland";
  auto visible = node.find("visible");
  if (visible != node.end() && visible->is_boolean()) facts.shown = visible->get<bool>();
  auto focused = node.find("focused");
  facts.focused = focused != node.end() && focused->is_boolean() && focused->get<bool>();
  return facts;
}

struct Collected {
  std::vector<WindowFacts> tiled, floating, hidden, containers;
};

void collect(const json& node, Collected& found, int depth) {
  if (depth > kMaxTreeDepth) return;
  if (is_container(node)) {
    WindowFacts facts = read_facts(node);
    // Asks the node again because facts.pid is 0 both for a missing pid and for a pid of 0.
    if (!read_number(node, "pid")) {
      found.containers.push_back(std::move(facts));
    } else if (!facts.shown.value_or(false)) {
      found.hidden.push_back(std::move(facts));
    } else {
      (node["type"] == "floating_con" ? found.floating : found.tiled).push_back(std::move(facts));
    }
  }
  // Nodes that are no containers, such as workspaces, are still walked through to reach the
  // windows below them.
  for (const char* children : {"nodes", "floating_nodes"}) {
    auto it = node.find(children);
    if (it == node.end() || !it->is_array()) continue;
    for (const json& child : *it) collect(child, found, depth + 1);
  }
}

}  // namespace

std::optional<SwayTree> read_sway_tree(std::string_view tree_json) {
  // The false turns exceptions off: malformed text yields a discarded value, tested next.
  const json tree = json::parse(tree_json, nullptr, false);
  if (tree.is_discarded() || !tree.is_object()) return std::nullopt;
  Collected found;
  collect(tree, found, 0);
  SwayTree read;
  // The walk met windows in document order, so the shown groups are reversed. Tiled 5 and 6,
  // floating 7 and hidden 9 come out as 7, 6, 5, 9.
  read.windows.assign(found.floating.rbegin(), found.floating.rend());
  read.windows.insert(read.windows.end(), found.tiled.rbegin(), found.tiled.rend());
  read.windows.insert(read.windows.end(), found.hidden.begin(), found.hidden.end());
  read.containers = std::move(found.containers);
  return read;
}

const WindowFacts* find_sway_window(const SwayTree& tree, std::uint32_t id) {
  // The member loop is the outer one so that a container id in either list wins over an equal X11
  // id.
  for (auto member : {&WindowFacts::id, &WindowFacts::x11_id}) {
    for (const std::vector<WindowFacts>* list : {&tree.windows, &tree.containers}) {
      for (const WindowFacts& facts : *list) {
        // Missing numbers were stored as 0, so 0 must match nothing. The pointer leads into the
        // caller's tree and holds only while its lists are unchanged.
        if (facts.*member == id && id != 0) return &facts;
      }
    }
  }
  return nullptr;
}

}  // namespace desktop
