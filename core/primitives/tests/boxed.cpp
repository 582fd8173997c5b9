#include <ostrel/primitives/boxed.hpp>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ostrel::primitives {
namespace {

using Box = Boxed<std::vector<std::string>>;

TEST(Boxed, CopiesAreDeepAndEqualityComparesValues) {
  Box a(std::vector<std::string>{"one", "two"});
  Box b = a;
  EXPECT_EQ(a, b);
  EXPECT_NE(&*a, &*b);
  b->push_back("three");
  EXPECT_EQ(a->size(), 2u);
  EXPECT_NE(a, b);
  a = b;
  EXPECT_EQ(a, b);
  EXPECT_EQ(Box(), Box(std::vector<std::string>{}));
}

TEST(Boxed, AMovedFromBoxCopiesAndComparesWithoutReadingThroughNull) {
  Box a(std::vector<std::string>{"kept"});
  Box b = std::move(a);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->front(), "kept");
  EXPECT_FALSE(a.has_value());  // NOLINT(bugprone-use-after-move): the state under test
  const Box copy = a;           // NOLINT(bugprone-use-after-move)
  EXPECT_FALSE(copy.has_value());
  EXPECT_EQ(copy, a);
  EXPECT_NE(copy, b);
  EXPECT_NE(b, copy);
  Box assigned(std::vector<std::string>{"x"});
  assigned = a;  // NOLINT(bugprone-use-after-move)
  EXPECT_FALSE(assigned.has_value());
}

TEST(BoxedDeathTest, ReadingAMovedFromBoxStopsWithAPlainMessage) {
  Box a(std::vector<std::string>{"x"});
  Box b = std::move(a);
  EXPECT_TRUE(b.has_value());
  EXPECT_DEATH((void)a->size(), "moved-from Boxed");  // NOLINT(bugprone-use-after-move)
  EXPECT_DEATH((void)*a, "moved-from Boxed");         // NOLINT(bugprone-use-after-move)
}

}  // namespace
}  // namespace ostrel::primitives
