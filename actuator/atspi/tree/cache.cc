/*
 * Turns a flat bulk reply into ordered child lists in two passes. The first files each usable item
 * under its parent by index and counts the claims. The second holds each item's own child count
 * against what was filed and copies out the lists that match. A parent that fails a check is
 * absent from the result, whereas an object known to be childless maps to an empty list.
 */
#include "atspi/tree/cache.h"

#include <atspi/atspi-constants.h>

#include <map>

namespace tapdeck::atspi {

std::unordered_map<std::string, std::vector<std::string>> complete_child_lists(
    const std::vector<CacheItem>& items,
    const std::function<std::string(const ObjectRef&)>& path_of) {
  std::unordered_map<std::string, std::map<std::int32_t, std::string>> found;
  std::unordered_map<std::string, int> claims;
  for (const CacheItem& item : items) {
    const std::string parent = path_of(item.parent);
    const std::string path = path_of(item.object);
    if (parent.empty() || path.empty() || item.index_in_parent < 0) continue;
    found[parent][item.index_in_parent] = path;
    // Counted apart from the map, because a second child at the same index replaces the first: two
    // children at index 0 leave one entry but two claims.
    ++claims[parent];
  }
  std::unordered_map<std::string, std::vector<std::string>> lists;
  for (const CacheItem& item : items) {
    const std::string path = path_of(item.object);
    if (path.empty() || item.child_count < 0) continue;
    if (has_state(item.states, ATSPI_STATE_MANAGES_DESCENDANTS)) continue;
    const std::map<std::int32_t, std::string>& children = found[path];
    // Indexes are distinct keys: as many as claimed, and the last one
    // child_count - 1, means every index is there once.
    if (claims[path] != item.child_count ||
        static_cast<std::int32_t>(children.size()) != item.child_count) {
      continue;
    }
    if (!children.empty() && children.rbegin()->first != item.child_count - 1) continue;
    std::vector<std::string>& ordered = lists[path];
    for (const auto& entry : children) ordered.push_back(entry.second);
  }
  return lists;
}

}  // namespace tapdeck::atspi
