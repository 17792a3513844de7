/*
 * Feeds hand-built replies to complete_child_lists and checks which parents get a list and in what
 * order. The helpers put each entry in one application and turn references into paths, with an
 * empty path for null objects and other bus names. The rejected replies all describe the same
 * window, each with a different flaw.
 */
#include "atspi/tree/cache.h"

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

namespace tapdeck::atspi {
namespace {

constexpr const char* kApp = ":1.4";

CacheItem item(const char* path, const char* parent, std::int32_t index, std::int32_t child_count,
               StateBits states = 0) {
  CacheItem entry;
  entry.object = ObjectRef{kApp, path};
  entry.parent = ObjectRef{kApp, parent};
  entry.index_in_parent = index;
  entry.child_count = child_count;
  entry.states = states;
  return entry;
}

std::string path_in_app(const ObjectRef& object) {
  if (object.is_null() || object.bus_name != kApp) return "";
  return object.path;
}

using Lists = std::unordered_map<std::string, std::vector<std::string>>;

TEST(AtspiCache, OrdersChildrenByIndexWhateverTheReplyOrder) {
  const Lists lists = complete_child_lists({item("/w", kRootPath, 0, 3), item("/c", "/w", 2, 0),
                                            item("/a", "/w", 0, 0), item("/b", "/w", 1, 0)},
                                           path_in_app);
  EXPECT_EQ(lists.at("/w"), (std::vector<std::string>{"/a", "/b", "/c"}));
  EXPECT_TRUE(lists.at("/a").empty());  // known to have no children
}

TEST(AtspiCache, LeavesOutListsTheReplyDoesNotDescribeCompletely) {
  struct Case {
    const char* what;
    std::vector<CacheItem> items;
  };
  const StateBits manages = StateBits{1} << ATSPI_STATE_MANAGES_DESCENDANTS;
  // In the second case the claims and the map size both agree with the count of 2, so it is the
  // last index, 2 instead of 1, that rules the list out. In the third, both children claim index 0
  // and one map entry is left for two claims. An index of -1 is skipped, which leaves 0 claims for
  // 1 child.
  const Case cases[] = {
      {"a child missing", {item("/w", kRootPath, 0, 2), item("/a", "/w", 0, 0)}},
      {"an index past the count",
       {item("/w", kRootPath, 0, 2), item("/a", "/w", 0, 0), item("/b", "/w", 2, 0)}},
      {"two children at one index",
       {item("/w", kRootPath, 0, 2), item("/a", "/w", 0, 0), item("/b", "/w", 0, 0)}},
      {"an unknown index", {item("/w", kRootPath, 0, 1), item("/a", "/w", -1, 0)}},
      {"descendants managed by the parent",
       {item("/w", kRootPath, 0, 1, manages), item("/a", "/w", 0, 0)}},
      {"no child count", {item("/w", kRootPath, 0, -1), item("/a", "/w", 0, 0)}},
  };
  for (const Case& c : cases) {
    // The key itself must be absent: an empty list would say that the window has no children.
    EXPECT_EQ(complete_child_lists(c.items, path_in_app).count("/w"), 0u) << c.what;
  }
}

TEST(AtspiCache, IgnoresObjectsOfOtherApplications) {
  // Names this application's window as its parent, but its own path reads as empty, so the claim
  // is dropped and the window has 0 of its 1 child.
  CacheItem foreign = item("/x", "/w", 0, 0);
  foreign.object.bus_name = ":1.9";
  const Lists lists = complete_child_lists({item("/w", kRootPath, 0, 1), foreign}, path_in_app);
  EXPECT_EQ(lists.count("/w"), 0u);
  EXPECT_EQ(lists.count("/x"), 0u);
}

}  // namespace
}  // namespace tapdeck::atspi
