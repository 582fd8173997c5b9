#include <gtest/gtest.h>

#include <vector>

#include <ostrel/physics/vertex_list.hpp>

namespace ostrel::physics {
namespace {

using primitives::Vec3;

std::vector<Vec3> numbered(std::size_t count) {
  std::vector<Vec3> out;
  for (std::size_t i = 0; i < count; ++i) {
    const auto f = static_cast<float>(i);
    out.push_back(Vec3{f, f + 0.5F, -f});
  }
  return out;
}

// Lists in place and on the heap behave as the vector of the same vertices does.
TEST(VertexList, CopiesMovesAndGrowsAsAVector) {
  for (const std::size_t count : {0U, 1U, 3U, 4U, 5U, 9U, 40U}) {
    const std::vector<Vec3> expected = numbered(count);
    VertexList list;
    for (const Vec3& v : expected) {
      list.push_back(v);
    }
    EXPECT_EQ(list, expected) << count;
    EXPECT_EQ(list.size(), count);
    EXPECT_GE(list.capacity(), count);

    const VertexList copy = list;
    EXPECT_EQ(copy, expected) << count;
    VertexList moved = std::move(list);
    EXPECT_EQ(moved, expected) << count;
    EXPECT_TRUE(list.empty());  // NOLINT(bugprone-use-after-move): a moved list is empty
    list = moved;
    EXPECT_EQ(list, expected) << count;
    EXPECT_EQ(static_cast<std::vector<Vec3>>(list), expected);

    VertexList assigned{Vec3{7, 7, 7}};
    assigned = std::move(moved);
    EXPECT_EQ(assigned, expected) << count;
  }
}

// A vertex of the list itself, pushed while the list grows out of its place, is the value it
// was: the growth frees the storage it was read from.
TEST(VertexList, PushingItsOwnVertexWhileGrowingKeepsIt) {
  for (const std::size_t count : {4U, 8U, 16U}) {
    VertexList list = numbered(count);
    ASSERT_EQ(list.size(), list.capacity()) << count;
    const Vec3 first = list.front();
    list.push_back(list.front());
    ASSERT_EQ(list.size(), count + 1);
    EXPECT_EQ(list.back(), first) << count;
  }
}

TEST(VertexList, ResizeFillsWithZero) {
  VertexList list = numbered(2);
  list.resize(6);
  std::vector<Vec3> expected = numbered(2);
  expected.resize(6);
  EXPECT_EQ(list, expected);
  list.resize(1);
  EXPECT_EQ(list, numbered(1));
}

}  // namespace
}  // namespace ostrel::physics
