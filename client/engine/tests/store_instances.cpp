// Instances in the scene store: slots in their two regions, moving and settling, the packed
// cell and sway words, the records the GPU holds, and the cut volumes, cut lists and cell
// rectangles placed beside them.

#include "store_test.hpp"

#include <ostrel/engine/store/half.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ostrel::engine {
namespace {

using testing::empty_record;
using testing::instance_record;
using testing::placed;
using testing::StoreTest;
using testing::Words;

const std::optional<DrawMaterial> kSolid[] = {DrawMaterial{7, PipelineKind::OneSided}};

PoolCounts eight_and_three() {
  PoolCounts counts = testing::small_counts();
  counts.instances = 8;
  counts.dynamic_instances = 3;
  return counts;
}

TEST_F(StoreTest, StaticSlotsComeFirstAndDynamicSlotsAfterThem) {
  Scene scene = make(eight_and_three());
  EXPECT_EQ(scene.dynamic_base(), 5u);
  for (std::uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(scene.add_instance(placed(0)), i);
  }
  EXPECT_EQ(scene.add_instance(placed(0)).error().display(),
            "the instance pool is full (1 more wanted)");
  for (std::uint32_t i = 5; i < 8; ++i) {
    EXPECT_EQ(scene.add_dynamic(placed(0)), i);
  }
  const auto fourth = scene.add_dynamic(placed(0));
  ASSERT_FALSE(fourth.has_value());
  EXPECT_EQ(fourth.error(), EngineError::full("dynamic instances", 1));
  EXPECT_EQ(scene.live_instances(), 8u);

  scene.remove_instance(6);
  EXPECT_EQ(scene.add_dynamic(placed(0)), 6u);
  scene.remove_instance(3);
  EXPECT_EQ(scene.add_instance(placed(0)), 3u);
  EXPECT_EQ(scene.static_slots(), 5u);
  EXPECT_EQ(scene.dynamic_slots(), 3u);
}

TEST_F(StoreTest, OnlyStaticChangesRaiseTheStaticGeneration) {
  Scene scene = make(eight_and_three());
  const auto generation = [&] { return scene.static_generation(); };
  std::uint64_t last = generation();
  const std::uint32_t stat = *scene.add_instance(placed(0));
  EXPECT_GT(generation(), last);
  last = generation();
  const std::uint32_t dynamic = *scene.add_dynamic(placed(0));
  Transform moved{1.0f};
  moved[3] = {1, 2, 3};
  scene.set_transform(dynamic, moved);
  scene.remove_instance(dynamic);
  EXPECT_EQ(generation(), last);
  scene.set_transform(stat, scene.instance(stat)->transform);
  EXPECT_EQ(generation(), last);
  scene.set_transform(stat, moved);
  EXPECT_GT(generation(), last);
  last = generation();
  scene.remove_instance(stat);
  EXPECT_GT(generation(), last);
  last = generation();
  scene.remove_instance(stat);
  scene.remove_instance(40);
  EXPECT_EQ(generation(), last);
  EXPECT_EQ(scene.live_instances(), 0u);
}

TEST_F(StoreTest, TheGpuHoldsTheRecordsAsTheTableLaysThemOut) {
  Scene scene = make();
  Instance instance;
  instance.transform[0] = {1, 2, 3};
  instance.transform[1] = {4, 5, 6};
  instance.transform[2] = {7, 8, 9};
  instance.transform[3] = {10, 11, 12};
  instance.previous[0] = {13, 14, 15};
  instance.previous[1] = {16, 17, 18};
  instance.previous[2] = {19, 20, 21};
  instance.previous[3] = {22, 23, 24};
  instance.mesh = 5;
  instance.object = 77;
  instance.cell = 0x7F000003;
  instance.sway = 0x40003C00;
  ASSERT_EQ(scene.add_instance(instance), 0u);
  ASSERT_EQ(scene.add_instance(placed(1)), 1u);
  scene.remove_instance(1);
  upload(scene);
  const Words occupied = Words{}
                             .f32s({1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12})
                             .f32s({13, 16, 19, 22, 14, 17, 20, 23, 15, 18, 21, 24})
                             .u32(5)
                             .u32(77)
                             .u32(0x7F000003)
                             .u32(0x40003C00);
  EXPECT_EQ(read(scene.instance_pool().buffer, 0, 112), occupied.bytes);
  EXPECT_EQ(read(scene.instance_pool().buffer, 112, 112), empty_record().bytes);
}

TEST_F(StoreTest, ASlotEmptiedAndFilledInOneFrameGoesUpWithItsNewRecord) {
  Scene scene = make();
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(scene.add_instance(placed(0, {static_cast<float>(i), 0, 0})));
  }
  upload(scene);
  WriteLog log;
  scene.set_write_log(&log);
  scene.remove_instance(2);
  const Instance next = placed(3, {9, 9, 9}, 40);
  ASSERT_EQ(scene.add_instance(next), 2u);
  upload(scene);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], (WriteNote{"instance pool", 2 * 112, instance_record(next).bytes}));
  EXPECT_EQ(read(scene.instance_pool().buffer, 2 * 112, 112), instance_record(next).bytes);
}

TEST_F(StoreTest, AMoveDrawsWithMotionOnceAndSettles) {
  Scene scene = make();
  const std::uint32_t still = *scene.add_instance(placed(0, {1, 0, 0}));
  const std::uint32_t mover = *scene.add_instance(placed(0, {2, 0, 0}));
  const std::uint32_t walker = *scene.add_dynamic(placed(0, {3, 0, 0}));
  upload(scene);
  scene.settle();
  WriteLog log;
  scene.set_write_log(&log);

  // The same transform again changes nothing.
  scene.set_transform(still, scene.instance(still)->transform);
  upload(scene);
  EXPECT_TRUE(log.empty());

  // Frame 1: both move; their records carry last frame's transform beside the new one.
  Transform there{1.0f};
  there[3] = {2, 5, 0};
  scene.set_transform(mover, there);
  Transform ahead{1.0f};
  ahead[3] = {3, 5, 0};
  scene.set_transform(walker, ahead);
  upload(scene);
  Instance moved = placed(0, {2, 0, 0});
  moved.transform = there;
  Instance walked = placed(0, {3, 0, 0});
  walked.transform = ahead;
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], (WriteNote{"instance pool", mover * 112, instance_record(moved).bytes}));
  EXPECT_EQ(log[1], (WriteNote{"instance pool", walker * 112ull, instance_record(walked).bytes}));
  EXPECT_EQ(read(scene.instance_pool().buffer, mover * 112, 112), instance_record(moved).bytes);
  scene.settle();

  // Frame 2: nothing moves; settling wrote the records again with both transforms equal.
  log.clear();
  upload(scene);
  moved.previous = there;
  walked.previous = ahead;
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].bytes, instance_record(moved).bytes);
  EXPECT_EQ(log[1].bytes, instance_record(walked).bytes);
  EXPECT_EQ(read(scene.instance_pool().buffer, mover * 112, 112), instance_record(moved).bytes);
  scene.settle();

  // Frame 3: at rest, nothing to write.
  log.clear();
  upload(scene);
  EXPECT_TRUE(log.empty());
}

TEST_F(StoreTest, CellAndSwayChangesAreWrittenOnlyWhenTheyChange) {
  Scene scene = make();
  const std::uint32_t index = *scene.add_instance(placed(0));
  upload(scene);
  WriteLog log;
  scene.set_write_log(&log);
  scene.set_cell(index, 0);
  scene.set_sway(index, 0);
  upload(scene);
  EXPECT_TRUE(log.empty());
  scene.set_cell(index, scene::faded(2, 0.5f));
  scene.set_sway(index, scene::sway(1, 2));
  scene.set_cell(40, 5);  // no slot there
  upload(scene);
  Instance expected = placed(0);
  expected.cell = 0x7F000002;
  expected.sway = 0x40003C00;
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], (WriteNote{"instance pool", 0, instance_record(expected).bytes}));
}

TEST(InstanceWords, FadeAndSwayPackAsTheShadersReadThem) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Fade {
    std::uint32_t cell;
    float share;
    std::uint32_t word;
  };
  const std::vector<Fade> fades = {
      {7, 0.5f, 0x7F000007},  {0x1234567, 2.0f, 0xFF234567}, {3, nan, 0x00000003},
      {3, -1.0f, 0x00000003}, {0, 1.0f, 0xFF000000},         {0, 0.999f, 0xFE000000},
  };
  for (const Fade& f : fades) {
    EXPECT_EQ(scene::faded(f.cell, f.share), f.word) << f.cell << " " << f.share;
  }
  struct Sway {
    float amount;
    float height;
    std::uint32_t word;
  };
  const std::vector<Sway> sways = {
      {1.0f, 2.0f, 0x40003C00},
      // 65000 is 1.9836 × 2^15: exponent 30, mantissa 1007 of 1024 (1007.25 truncated).
      {-1.0f, 100000.0f, 0x7BEF0000},
      {0.5f, 0.0f, 0x00003800},
      {1e-5f, 3.0f, 0x42000000},
      {0x1p-14f, nan, 0x00000400},
      // 1 + 0.75 of a half's step: rounding would give 0x3C01.
      {1.000732421875f, 0.0f, 0x00003C00},
  };
  for (const Sway& s : sways) {
    EXPECT_EQ(scene::sway(s.amount, s.height), s.word) << s.amount << " " << s.height;
  }
  EXPECT_EQ(half_truncated(-2.5f), 0xC100);
  EXPECT_EQ(half_truncated(1e6f), 0x7BFF);
  EXPECT_EQ(half_truncated(-1e-6f), 0x0000);
}

TEST_F(StoreTest, CountsWhatIsLiveAndWhatTheLayoutReserves) {
  Scene scene = make();
  const MeshId one = add(scene, testing::triangles(1), kSolid);
  const std::optional<DrawMaterial> two_parts[] = {DrawMaterial{1, PipelineKind::OneSided},
                                                   DrawMaterial{2, PipelineKind::TwoSided}};
  const MeshId two = add(scene, testing::triangles(5, 2), two_parts);
  add(scene, testing::triangles(1), kSolid);
  scene.free_mesh(2);
  ASSERT_TRUE(scene.add_instance(placed(one)));
  ASSERT_TRUE(scene.add_instance(placed(one)));
  ASSERT_TRUE(scene.add_dynamic(placed(two)));
  upload(scene);
  // Triangles: 1 + 1 for the two of `one`, 2 + 2 for `two` (its third triangle undrawn).
  // Reserved: `one`'s bucket 8 for 2 uses, `two`'s two buckets 8 each for 1.
  EXPECT_EQ(scene.counts(), (SceneCounts{2, 3, 3, 6, 18, 18, 24}));
}

TEST_F(StoreTest, CutVolumesAndListsArePlacedAndWrittenInOneWrite) {
  Scene scene = make();
  WriteLog log;
  scene.set_write_log(&log);
  const glm::vec4 volumes[] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  const std::uint32_t list[] = {9, 10, 11};
  EXPECT_EQ(scene.add_cut_volume(queue(), volumes), 0u);
  EXPECT_EQ(scene.add_cut_volume(queue(), volumes), 2u);
  EXPECT_EQ(scene.add_cut_list(queue(), list), 0u);
  EXPECT_EQ(scene.add_cut_list(queue(), {}), 0u);
  EXPECT_EQ(scene.add_cut_list(queue(), list), 3u);
  const Words volume_bytes = Words{}.f32s({1, 2, 3, 4, 5, 6, 7, 8});
  const Words list_bytes = Words{}.u32(9).u32(10).u32(11);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], (WriteNote{"cut volumes", 0, volume_bytes.bytes}));
  EXPECT_EQ(log[1], (WriteNote{"cut volumes", 32, volume_bytes.bytes}));
  EXPECT_EQ(log[2], (WriteNote{"cut lists", 0, list_bytes.bytes}));
  EXPECT_EQ(log[3], (WriteNote{"cut lists", 12, list_bytes.bytes}));
  EXPECT_EQ(read(scene.cut_volumes().buffer, 32, 32), volume_bytes.bytes);
  EXPECT_EQ(read(scene.cut_lists().buffer, 12, 12), list_bytes.bytes);

  const std::vector<glm::vec4> too_many(13, glm::vec4{0});
  EXPECT_EQ(scene.add_cut_volume(queue(), too_many).error().display(),
            "the cut volumes is full (13 more wanted)");
  const std::vector<std::uint32_t> too_long(11, 0);
  EXPECT_EQ(scene.add_cut_list(queue(), too_long).error(), EngineError::full("cut lists", 11));
  EXPECT_EQ(log.size(), 4u);
}

TEST_F(StoreTest, CellRectanglesAreWrittenFromSlotZeroAsFarAsTheyFit) {
  Scene scene = make();
  WriteLog log;
  scene.set_write_log(&log);
  ASSERT_TRUE(scene.write_cell_rects(queue(), {}).has_value());
  EXPECT_TRUE(log.empty());
  std::vector<glm::vec4> rects;
  Words expected;
  for (int i = 0; i < 10; ++i) {
    const float f = static_cast<float>(i);
    rects.push_back({-1 + f, -1, 1, 1 + f});
    if (i < 8) {
      expected.f32s({-1 + f, -1, 1, 1 + f});
    }
  }
  ASSERT_TRUE(scene.write_cell_rects(queue(), rects).has_value());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], (WriteNote{"cell rectangles", 0, expected.bytes}));
  EXPECT_EQ(read(scene.buffers().cell_rects, 0, 128), expected.bytes);
}

}  // namespace
}  // namespace ostrel::engine
