#include "gpu_test.hpp"

#include <gtest/gtest.h>

namespace ostrel::gpu {
namespace {

TEST(Adapter, OffersRayQueriesAndTheTextureArrayTheRendererNeeds) {
  ASSERT_EQ(testing::setup_error(), "") << testing::setup_error();
  EXPECT_EQ(testing::missing_capabilities(testing::adapter()), "");
}

}  // namespace
}  // namespace ostrel::gpu
