/*
 * Writes random JSON trees in the shape of sway's and checks what read_sway_tree makes of them.
 * random_node grows a tree from one node budget that all its recursive calls share; judge then
 * compares the reader's lists with the tree: how many containers, shown windows first, each
 * nonzero id found again. Some texts go through mangle instead, and for those the reader only has
 * to return.
 */
#include <nlohmann/json.hpp>

#include "fuzz/answer_checks.h"
#include "windows/sway/sway_tree.h"

namespace desktop::fuzz {
namespace {

using nlohmann::json;

// A number as sway writes one, or a value of another type or range.
json random_number(Random& random) {
  switch (random() % 8) {
    case 0:
      return nullptr;
    case 1:
      return "12";
    case 2:
      // Finite, so dump writes it as a number, yet far beyond any 64-bit integer.
      return 1e300 * (chance(random, 50) ? 1 : -1);
    case 3:
      return 0.5 + random_int32(random);
    case 4:
      // The shift runs from 31 to 62: 2147483648 is the first value past a signed 32-bit integer,
      // and a shift of 63 would not fit the signed 64-bit one.
      return std::int64_t{1} << (31 + random() % 33 % 32);
    case 5:
      // From -1 down to -2^62, passing -2147483648, the lowest signed 32-bit value.
      return -(std::int64_t{1} << (random() % 63));
    default:
      return random_int32(random);
  }
}

json random_rect(Random& random) {
  if (chance(random, 10)) return random_number(random);
  json rect = json::object();
  for (const char* key : {"x", "y", "width", "height"}) {
    if (!chance(random, 5)) rect[key] = random_number(random);
  }
  return rect;
}

json random_flag(Random& random) {
  if (chance(random, 80)) return chance(random, 50);
  return chance(random, 50) ? json(nullptr) : json(1);
}

void add_window_fields(Random& random, json& node) {
  static const std::vector<std::string> shells = {"xwayland", "xdg_shell", ""};
  for (const char* key : {"pid", "window"}) {
    if (chance(random, 60))
      node[key] = chance(random, 70) ? json(random_uint32(random)) : random_number(random);
  }
  if (chance(random, 80)) node["name"] = chance(random, 90) ? json(random_title(random)) : json(3);
  if (chance(random, 50))
    node["app_id"] = chance(random, 90) ? json(random_title(random)) : json(nullptr);
  // nlohmann reads a list of pairs that start with a string as an object, so this is {"class":
  // title} rather than an array.
  if (chance(random, 30)) node["window_properties"] = {{"class", random_title(random)}};
  for (const char* key : {"rect", "deco_rect", "window_rect"}) {
    if (chance(random, 85)) node[key] = random_rect(random);
  }
  if (chance(random, 70)) node["shell"] = chance(random, 90) ? json(pick(random, shells)) : json(7);
  if (chance(random, 80)) node["visible"] = random_flag(random);
  if (chance(random, 50)) node["focused"] = random_flag(random);
}

// A tree of at most `budget` nodes, 7 levels deep.
json random_node(Random& random, int depth, int& budget) {
  // "con" stands twice to be picked more often; 5 and null are types that are not strings.
  static const std::vector<json> types = {"root", "output",       "workspace", "con",
                                          "con",  "floating_con", 5,           nullptr};
  // Spent before any child is made, and the loop below makes one only while some budget is left,
  // so 40 at the start means at most 40 nodes.
  --budget;
  json node = json::object();
  if (chance(random, 95))
    node["id"] = chance(random, 80) ? json(random_uint32(random)) : random_number(random);
  if (chance(random, 95)) node["type"] = pick(random, types);
  add_window_fields(random, node);
  for (const char* key : {"nodes", "floating_nodes"}) {
    if (depth >= 6 || !chance(random, 45)) continue;
    if (chance(random, 5)) {
      // count_containers skips children that are no array, so the reader is expected to report
      // none here.
      node[key] = "none";
      continue;
    }
    json children = json::array();
    for (int n = static_cast<int>(random() % 4); n > 0 && budget > 0; --n) {
      children.push_back(random_node(random, depth + 1, budget));
    }
    node[key] = std::move(children);
  }
  return node;
}

// The containers (con, floating_con) the reader must report, one way or the other.
std::size_t count_containers(const json& node) {
  std::size_t count = 0;
  if (node.is_object()) {
    auto type = node.find("type");
    // A type of 5 or null equals neither string and is not counted, but the children of such a
    // node still are.
    if (type != node.end() && (*type == "con" || *type == "floating_con")) ++count;
    for (const char* key : {"nodes", "floating_nodes"}) {
      auto children = node.find(key);
      if (children == node.end() || !children->is_array()) continue;
      for (const json& child : *children) count += count_containers(child);
    }
  }
  return count;
}

// Text that sway never sends: cut short, with a byte changed, or nested past any tree.
std::string mangle(Random& random, std::string text) {
  switch (random() % 20) {
    case 0:
    case 1:
    case 2: {
      const std::size_t depth = 1 + random() % 5000;
      return R"({"type":"con","id":1,"pid":1,"nodes":)" + std::string(depth, '[') +
             std::string(depth, ']') + "}";
    }
    case 3: {
      // Closed or not: a reader that recurses runs out of stack either way.
      const std::size_t depth = 1 + random() % 2000;
      std::string nested;
      for (std::size_t level = 0; level < depth; ++level) {
        nested += R"({"type":"con","id":2,"pid":3,"visible":true,"nodes":[)";
      }
      if (chance(random, 50)) return nested;
      for (std::size_t level = 0; level < depth; ++level) nested += "]}";
      return nested;
    }
    default:
      // The + 1 allows the whole text uncut, as well as an empty one.
      if (chance(random, 50)) return text.substr(0, random() % (text.size() + 1));
      // Needs a text that is not empty; the dump of an object has at least its two braces.
      text[random() % text.size()] = static_cast<char>(random() % 256);
      return text;
  }
}

std::string judge(const json& tree, const std::string& text) {
  const std::optional<SwayTree> read = read_sway_tree(text);
  if (!tree.is_object()) return read ? "read something that is no tree" : "";
  if (!read) return "no tree read from a tree";
  if (read->windows.size() + read->containers.size() != count_containers(tree)) {
    return "containers lost or made up";
  }
  bool hidden_seen = false;
  for (const WindowFacts& facts : read->windows) {
    // Unknown counts as hidden. Shown, hidden, shown fails at the third window.
    const bool shown = facts.shown.value_or(false);
    if (shown && hidden_seen) return "a shown window below a hidden one";
    hidden_seen = hidden_seen || !shown;
  }
  for (const auto* list : {&read->windows, &read->containers}) {
    for (const WindowFacts& facts : *list) {
      const WindowFacts* found = find_sway_window(*read, facts.id);
      // An id of 0 need not be found. Where several share an id, finding any one of them will do.
      if (facts.id != 0 && (found == nullptr || found->id != facts.id)) {
        return "container " + std::to_string(facts.id) + " not found by its id";
      }
    }
  }
  return "";
}

}  // namespace

std::string check_sway_tree(Random& random) {
  int budget = 40;
  const json tree = random_node(random, 0, budget);
  std::string text = tree.dump();
  if (chance(random, 15)) {
    read_sway_tree(mangle(random, std::move(text)));  // no rule but that it returns
    return "";
  }
  const std::string problem = judge(tree, text);
  return problem.empty() ? "" : "sway tree: " + problem + ": " + text.substr(0, 2000);
}

}  // namespace desktop::fuzz
