#pragma once

// Walking up from an object to its ancestors. The parents come from the
// application, which may report an object as its own ancestor: a walk that
// trusted it would never end, so each walk is bounded and stops at an object
// it has already passed.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tapdeck::atspi {

// Objects nest a few dozen levels at most.
inline constexpr std::size_t kMaxAncestorWalk = 256;

// `start` and its ancestors, nearest first, up to but not including `stop`.
// `parent_of(node)` gives a node's parent or null. The chain ends at null,
// at `stop`, before a node already in it, or after kMaxAncestorWalk nodes.
template <typename Node, typename ParentOf>
std::vector<Node*> chain_up_to(Node* start, const Node* stop, ParentOf parent_of) {
  std::vector<Node*> chain;
  for (Node* node = start; node != nullptr && node != stop && chain.size() < kMaxAncestorWalk;
       node = parent_of(*node)) {
    if (std::find(chain.begin(), chain.end(), node) != chain.end()) break;
    chain.push_back(node);
  }
  return chain;
}

}  // namespace tapdeck::atspi
