// The overlay's frame on the processor: batches extended only while picture, state and range
// follow on and no ground came between; the coverage merged while it stays compact; grounds
// with their marks; and the small rules (sampler index, entries, clip to pixels, buffer sizes,
// scissor clamping, the world marks' block).

#include "ui_picture.hpp"

#include <ostrel/engine/render/overlay.hpp>

#include <ostrel/primitives/le.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace ostrel::engine {
namespace {

using overlay::Blend;
using overlay::Sampling;
using overlay::Vertex;

// Two triangles over the clip-space rectangle, y up.
std::vector<Vertex> quad(float x0, float y0, float x1, float y1, std::uint32_t colour = 0xFFFFFFFF,
                         float z = 0.0f) {
  return {
      {0, 0, x0, y1, z, colour}, {1, 0, x1, y1, z, colour}, {0, 1, x0, y0, z, colour},
      {1, 0, x1, y1, z, colour}, {1, 1, x1, y0, z, colour}, {0, 1, x0, y0, z, colour},
  };
}

using OverlayBatches = testing::OverlayTest;

TEST_F(OverlayBatches, NoVerticesChangeNothingAndKeepTheFreshGround) {
  o().push(1, Blend::Image, {}, {});
  EXPECT_TRUE(o().batches().empty());
  EXPECT_TRUE(o().plain_coverage().empty());

  const std::vector<Vertex> a = quad(-1, -1, 0, 0);
  o().push(1, Blend::Image, {}, a);
  o().push_backdrop({0, 0, 10, 10}, 5, 0.5f);
  o().push(1, Blend::Image, {}, {});
  // The ground's fresh start survives the empty push.
  o().push(1, Blend::Image, {}, a);
  ASSERT_EQ(o().batches().size(), 2u);
  EXPECT_EQ(o().batches()[1].first, 6u);
  EXPECT_EQ(o().batches()[1].count, 6u);
}

TEST_F(OverlayBatches, FollowingPushesOfOneStateExtendOneBatch) {
  const std::vector<Vertex> a = quad(-1, -1, 0, 0);
  const Sampling nearest{true, false, true};
  o().push(7, Blend::Text, nearest, a);
  o().push(7, Blend::Text, nearest, a);
  o().push(7, Blend::Text, nearest, a);
  ASSERT_EQ(o().batches().size(), 1u);
  EXPECT_EQ(o().batches()[0],
            (overlay::Batch{7, std::nullopt, 0, 18, nearest, false, Blend::Text}));
}

TEST_F(OverlayBatches, AnyDifferenceOrAGroundStartsANewBatch) {
  const std::vector<Vertex> a = quad(-1, -1, 0, 0);
  const frost::Scissor s{1, 2, 3, 4};
  struct Case {
    std::string what;
    std::uint64_t picture;
    Blend blend;
    Sampling sampling;
    std::optional<frost::Scissor> scissor;
    bool ground_between;
    bool world;
  };
  const std::vector<Case> cases = {
      {"another picture", 2, Blend::Image, {}, std::nullopt, false, false},
      {"another blend", 1, Blend::Premultiplied, {}, std::nullopt, false, false},
      {"nearest", 1, Blend::Image, {true, false, false}, std::nullopt, false, false},
      {"repeat across", 1, Blend::Image, {false, true, false}, std::nullopt, false, false},
      {"repeat down", 1, Blend::Image, {false, false, true}, std::nullopt, false, false},
      {"a scissor after none", 1, Blend::Image, {}, s, false, false},
      {"a ground between", 1, Blend::Image, {}, std::nullopt, true, false},
      {"a world mark", 1, Blend::Image, {}, std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    o().begin();
    o().push(1, Blend::Image, {}, a);
    if (c.ground_between) {
      o().push_backdrop({0, 0, 4, 4}, 0, 1.0f);
    }
    o().push_as(c.world ? overlay::Anchor::World : overlay::Anchor::Plain, c.picture, c.blend,
                c.sampling, a, c.scissor);
    ASSERT_EQ(o().batches().size(), 2u) << c.what;
    EXPECT_EQ(o().batches()[1].first, c.world ? 0u : 6u) << c.what;
    EXPECT_EQ(o().batches()[1].world, c.world) << c.what;
  }

  // A scissor and none never share, either way round; two equal scissors do.
  o().begin();
  o().push(1, Blend::Image, {}, a, s);
  o().push(1, Blend::Image, {}, a);
  o().push(1, Blend::Image, {}, a, s);
  o().push(1, Blend::Image, {}, a, s);
  o().push(1, Blend::Image, {}, a, frost::Scissor{1, 2, 3, 5});
  ASSERT_EQ(o().batches().size(), 4u);
  EXPECT_EQ(o().batches()[2].count, 12u);

  // A world push between two plain ones leaves the plain range unbroken, but not the batch.
  o().begin();
  o().push(1, Blend::Image, {}, a);
  o().push_world(1, Blend::Image, {}, a);
  o().push(1, Blend::Image, {}, a);
  ASSERT_EQ(o().batches().size(), 3u);
  EXPECT_EQ(o().batches()[2].first, 6u);
}

TEST_F(OverlayBatches, CoverageMergesWhileTheUnionStaysCompact) {
  // Side by side: the union is the sum of the two.
  o().push(1, Blend::Image, {}, quad(-1, -1, 0, 0));
  o().push(1, Blend::Image, {}, quad(0, -1, 1, 0));
  ASSERT_EQ(o().plain_coverage().size(), 1u);
  EXPECT_EQ(o().plain_coverage()[0].rect, (overlay::ClipRect{-1, 0, 1, -1}));

  // Far apart: the union would be mostly empty, so a new entry.
  o().begin();
  o().push(1, Blend::Image, {}, quad(-1, -1, -0.9f, -0.9f));
  o().push(1, Blend::Image, {}, quad(0.9f, 0.9f, 1, 1));
  ASSERT_EQ(o().plain_coverage().size(), 2u);

  // A union of exactly 1.25 times the summed areas still merges; a little more does not.
  o().begin();
  o().push(1, Blend::Image, {}, quad(0, 0, 0.5f, 0.5f));
  o().push(1, Blend::Image, {}, quad(0.75f, 0, 1.25f, 0.5f));
  EXPECT_EQ(o().plain_coverage().size(), 1u);
  o().begin();
  o().push(1, Blend::Image, {}, quad(0, 0, 0.5f, 0.5f));
  o().push(1, Blend::Image, {}, quad(0.875f, 0, 1.375f, 0.5f));
  EXPECT_EQ(o().plain_coverage().size(), 2u);

  // A ground's reference ends the run; what follows is of the ground's group.
  o().begin();
  o().push(1, Blend::Image, {}, quad(-1, -1, 0, 0));
  o().push_backdrop({0, 0, 10, 20}, 9, 0.5f);
  o().push(1, Blend::Image, {}, quad(-1, -1, 0, 0));
  ASSERT_EQ(o().plain_coverage().size(), 3u);
  EXPECT_EQ(o().plain_coverage()[0].group, 0u);
  EXPECT_EQ(o().plain_coverage()[1], (overlay::Drawn{overlay::Drawn::Kind::BackdropRef, 9, {}, 0}));
  EXPECT_EQ(o().plain_coverage()[2].group, 9u);
  ASSERT_EQ(o().backdrops().size(), 1u);
  EXPECT_EQ(o().backdrops()[0], (Backdrop{{0, 0, 10, 20}, 0.5f, 0}));

  // World pushes cover the world list only.
  o().begin();
  o().push_world(1, Blend::Image, {}, quad(-1, -1, 0, 0, 0xFFFFFFFF, 4.0f));
  EXPECT_TRUE(o().plain_coverage().empty());
  EXPECT_EQ(o().world_coverage().size(), 1u);
}

TEST(OverlayRules, SamplerIndexEntriesAndSizes) {
  for (std::uint32_t i = 0; i < 8; ++i) {
    const Sampling s{(i & 1u) != 0, (i & 2u) != 0, (i & 4u) != 0};
    EXPECT_EQ(overlay::sampler_index(s), i);
  }
  EXPECT_EQ(overlay::fragment_entry(Blend::Image, overlay::Anchor::Plain), "fs_image");
  EXPECT_EQ(overlay::fragment_entry(Blend::Text, overlay::Anchor::Plain), "fs_text");
  EXPECT_EQ(overlay::fragment_entry(Blend::Invert, overlay::Anchor::World), "fs_world_invert");
  EXPECT_EQ(overlay::fragment_entry(Blend::Premultiplied, overlay::Anchor::World),
            "fs_world_premultiplied");

  EXPECT_EQ(overlay::to_pixels({-1, 1, 1, -1}, 320, 180), (PixelRect{0, 0, 320, 180}));
  EXPECT_EQ(overlay::to_pixels({0, 0.5f, 0.5f, -0.5f}, 320, 180), (PixelRect{160, 45, 240, 135}));

  EXPECT_EQ(overlay::vertex_buffer_size(1), 65'536u);
  EXPECT_EQ(overlay::vertex_buffer_size(65'536), 65'536u);
  EXPECT_EQ(overlay::vertex_buffer_size(65'537), 131'072u);
  EXPECT_EQ(overlay::vertex_buffer_size(20'000 * 72), 2'097'152u);

  EXPECT_EQ(overlay::clamped_scissor(std::nullopt, 320, 180), (frost::Scissor{0, 0, 320, 180}));
  EXPECT_EQ(overlay::clamped_scissor(frost::Scissor{300, 170, 50, 50}, 320, 180),
            (frost::Scissor{300, 170, 20, 10}));
  EXPECT_EQ(overlay::clamped_scissor(frost::Scissor{400, 10, 50, 50}, 320, 180),
            (frost::Scissor{320, 10, 0, 50}));
}

TEST(OverlayRules, TheWorldMarksBlockHoldsRatiosNearAndSixteenMasks) {
  std::vector<PixelRect> masks;
  for (int i = 0; i < 18; ++i) {
    const auto f = static_cast<float>(i);
    masks.push_back({f, f + 1, f + 2, f + 3});
  }
  const auto bytes = overlay::world_depth_block(0.5f, 2.0f, 0.1f, masks);
  const auto at = [&](std::size_t offset) {
    return std::bit_cast<float>(
        primitives::le::u32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset));
  };
  EXPECT_EQ(at(0), 0.5f);
  EXPECT_EQ(at(4), 2.0f);
  EXPECT_EQ(at(8), 0.1f);
  EXPECT_EQ(at(12), 16.0f);
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(at(16 + 16 * i), masks[i].left);
    EXPECT_EQ(at(28 + 16 * i), masks[i].bottom);
  }
  const auto few = overlay::world_depth_block(1, 1, 1, std::span(masks).first(2));
  const auto few_at = [&](std::size_t offset) {
    return std::bit_cast<float>(
        primitives::le::u32(reinterpret_cast<const std::uint8_t*>(few.data()) + offset));
  };
  EXPECT_EQ(few_at(12), 2.0f);
  EXPECT_EQ(few_at(16 + 16 * 2), 0.0f);
}

}  // namespace
}  // namespace ostrel::engine
