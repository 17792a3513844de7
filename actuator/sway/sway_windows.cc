/*
 * Turns sway's JSON tree into flat window lists and answers queries by point, focus and process
 * from them. SwayWindows owns the socket and fetches the whole tree anew for each query, so no
 * answer comes from an older layout. read_sway_scene parses the reply, collect walks it
 * recursively, and sway_window_at relies on the drawing order they leave in the visible list.
 */
#include "sway/sway_windows.h"

#include <nlohmann/json.hpp>

#include "sway/sway_socket.h"

namespace tapdeck {
namespace {

using atspi::ClientWindow;
using nlohmann::json;

// A missing or non-numeric member counts as 0.
int member_int(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<int>() : 0;
}

// A view: a container that shows an application's surface.
bool is_view(const json& node) {
  auto pid = node.find("pid");
  return node.value("type", "") != "workspace" && pid != node.end() && pid->is_number();
}

// The caller must have checked that rect and window_rect exist: operator[] on a const json object
// does not tolerate a missing key.
ClientWindow describe(const json& node) {
  ClientWindow window;
  const json& rect = node["rect"];
  const json& content = node["window_rect"];
  window.window = node.value("id", 0u);
  window.pid = node.value("pid", 0u);
  auto name = node.find("name");
  if (name != node.end() && name->is_string()) window.title = name->get<std::string>();
  // window_rect is relative to rect, so the two add up: x 640 and 2 give a content edge at 642.
  window.root_x = member_int(rect, "x") + member_int(content, "x");
  window.root_y = member_int(rect, "y") + member_int(content, "y");
  // Clamped before the cast, as -1 would become 4294967295.
  window.width = static_cast<std::uint32_t>(std::max(0, member_int(content, "width")));
  window.height = static_cast<std::uint32_t>(std::max(0, member_int(content, "height")));
  window.window_relative = node.value("shell", "") != "xwayland";
  return window;
}

// Parents come before children and tiled children before floating ones. Floating views go to a
// list of their own, because in plain walk order those of one workspace would precede the tiled
// views of the next.
void collect(const json& node, SwayScene& scene, std::vector<ClientWindow>& floating) {
  if (is_view(node) && node.contains("rect") && node.contains("window_rect")) {
    ClientWindow window = describe(node);
    scene.all.push_back(window);
    if (node.value("focused", false)) scene.focused = window;
    if (node.value("visible", false)) {
      (node.value("type", "") == "floating_con" ? floating : scene.windows).push_back(window);
    }
  }
  for (const char* children : {"nodes", "floating_nodes"}) {
    auto it = node.find(children);
    if (it == node.end() || !it->is_array()) continue;
    for (const json& child : *it) collect(child, scene, floating);
  }
}

bool contains(const ClientWindow& window, std::int32_t x, std::int32_t y) {
  // Right and bottom edges are exclusive: root_x 642 with width 636 covers 642 to 1277. The 64-bit
  // sum keeps negative positions signed and cannot overflow.
  return x >= window.root_x && y >= window.root_y &&
         x < window.root_x + static_cast<std::int64_t>(window.width) &&
         y < window.root_y + static_cast<std::int64_t>(window.height);
}

}  // namespace

std::optional<SwayScene> read_sway_scene(std::string_view tree_json) {
  // With exceptions off, malformed text yields a discarded value; "[]" parses but fails the object
  // test.
  const json tree = json::parse(tree_json, nullptr, false);
  if (tree.is_discarded() || !tree.is_object()) return std::nullopt;
  SwayScene scene;
  std::vector<ClientWindow> floating;
  collect(tree, scene, floating);
  scene.windows.insert(scene.windows.end(), floating.begin(), floating.end());
  return scene;
}

std::optional<ClientWindow> sway_window_at(const SwayScene& scene, std::int32_t x, std::int32_t y) {
  // Backwards, so the window drawn last wins where several overlap.
  for (auto it = scene.windows.rbegin(); it != scene.windows.rend(); ++it) {
    if (contains(*it, x, y)) return *it;
  }
  return std::nullopt;
}

std::unique_ptr<SwayWindows> SwayWindows::open() {
  const int fd = connect_sway_socket();
  if (fd < 0) return nullptr;
  // The constructor is private, out of reach of std::make_unique.
  return std::unique_ptr<SwayWindows>(new SwayWindows(fd));
}

SwayWindows::~SwayWindows() {
  close_sway_socket(fd_);
}

std::optional<SwayScene> SwayWindows::read_scene() {
  std::string reply;
  if (!ask_sway(fd_, kSwayGetTree, &reply)) return std::nullopt;
  return read_sway_scene(reply);
}

std::optional<ClientWindow> SwayWindows::client_at(std::int32_t x, std::int32_t y) {
  std::optional<SwayScene> scene = read_scene();
  return scene ? sway_window_at(*scene, x, y) : std::nullopt;
}

std::optional<ClientWindow> SwayWindows::active_client() {
  std::optional<SwayScene> scene = read_scene();
  // Also empty when the focus is on no view, such as an empty workspace.
  return scene ? scene->focused : std::nullopt;
}

std::vector<ClientWindow> SwayWindows::clients_of(std::uint32_t pid) {
  std::vector<ClientWindow> found;
  if (std::optional<SwayScene> scene = read_scene()) {
    // Searches all, so hidden windows count; an empty result may also mean that sway did not
    // answer.
    for (const ClientWindow& window : scene->all) {
      if (window.pid == pid) found.push_back(window);
    }
  }
  return found;
}

}  // namespace tapdeck
