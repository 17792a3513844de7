#include "atspi/tree/ancestry.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace tapdeck::atspi {
namespace {

struct FakeNode {
  FakeNode* parent = nullptr;
};

std::vector<FakeNode*> chain(FakeNode* start, const FakeNode* stop) {
  int asked = 0;
  std::vector<FakeNode*> result = chain_up_to(start, stop, [&asked](FakeNode& node) {
    ++asked;
    return node.parent;
  });
  EXPECT_LE(asked, static_cast<int>(kMaxAncestorWalk));
  return result;
}

TEST(ChainUpTo, EndsAtTheStopOrTheTop) {
  std::array<FakeNode, 4> nodes;
  for (int i = 0; i < 3; ++i) nodes[i].parent = &nodes[i + 1];
  EXPECT_EQ(chain(&nodes[0], &nodes[2]), (std::vector<FakeNode*>{&nodes[0], &nodes[1]}));
  EXPECT_EQ(chain(&nodes[1], nullptr), (std::vector<FakeNode*>{&nodes[1], &nodes[2], &nodes[3]}));
  EXPECT_TRUE(chain(&nodes[2], &nodes[2]).empty());
}

TEST(ChainUpTo, ObjectReportedAsItsOwnAncestorEndsTheWalk) {
  FakeNode self_parent;
  self_parent.parent = &self_parent;
  EXPECT_EQ(chain(&self_parent, nullptr), std::vector<FakeNode*>{&self_parent});

  std::array<FakeNode, 3> loop;
  loop[0].parent = &loop[1];
  loop[1].parent = &loop[2];
  loop[2].parent = &loop[1];
  EXPECT_EQ(chain(&loop[0], nullptr), (std::vector<FakeNode*>{&loop[0], &loop[1], &loop[2]}));
}

// Parents that are new objects each time (an application inventing paths).
TEST(ChainUpTo, EndlessAncestryIsCutAtTheBound) {
  std::vector<FakeNode> nodes(kMaxAncestorWalk * 2);
  for (std::size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i].parent = &nodes[i + 1];
  EXPECT_EQ(chain(&nodes[0], nullptr).size(), kMaxAncestorWalk);
}

}  // namespace
}  // namespace tapdeck::atspi
