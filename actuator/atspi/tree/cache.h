#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "atspi/bus/protocol.h"

namespace tapdeck::atspi {

// The child lists that a bulk cache reply describes completely, by parent
// path, children in index order. The reply gives each object's parent and
// index; a parent's list counts only when every index from 0 to its child
// count is there exactly once. Objects that manage their descendants (large
// lists and tables) leave their children out and get no list. `path_of`
// turns a reference into a path of the application ("" for the null object
// and objects of other applications, which are left out).
std::unordered_map<std::string, std::vector<std::string>> complete_child_lists(
    const std::vector<CacheItem>& items,
    const std::function<std::string(const ObjectRef&)>& path_of);

}  // namespace tapdeck::atspi
