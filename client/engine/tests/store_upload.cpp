// The once-a-frame upload's instance writes: dirty static slots in runs, new static slots in
// one write, the dynamic range in one write, and nothing else.

#include "store_test.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ostrel::engine {
namespace {

using testing::empty_record;
using testing::instance_record;
using testing::placed;
using testing::small_counts;
using testing::StoreTest;
using testing::Words;

// The records of slots [first, last] as the test's own list of instances holds them.
Words records(const std::vector<std::optional<Instance>>& model, std::uint32_t first,
              std::uint32_t last) {
  Words words;
  for (std::uint32_t i = first; i <= last; ++i) {
    words.append(i < model.size() && model[i] ? instance_record(*model[i]) : empty_record());
  }
  return words;
}

TEST_F(StoreTest, DirtyStaticSlotsGoUpInRunsBridgingGapsOfUpToEightSlots) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> dirty;
    // Each run's first and last slot.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  };
  const std::vector<Case> cases = {
      {"3, 3, 12 and 30", {3, 3, 12, 30}, {{3, 12}, {30, 30}}},
      {"nine clean slots between", {13, 3}, {{3, 3}, {13, 13}}},
      {"a chain of bridged gaps", {18, 0, 9, 28}, {{0, 18}, {28, 28}}},
      {"one slot", {5}, {{5, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene = make();
    std::vector<std::optional<Instance>> model;
    for (std::uint32_t i = 0; i < 31; ++i) {
      model.push_back(placed(0, {static_cast<float>(i), 0, 0}, i));
      ASSERT_TRUE(scene.add_instance(*model.back()));
    }
    // A slot emptied before the first upload goes up empty.
    scene.remove_instance(20);
    model[20].reset();
    upload(scene);
    WriteLog log;
    scene.set_write_log(&log);
    for (const std::uint32_t index : c.dirty) {
      // Each change marks the slot once more.
      model[index]->sway += 1;
      scene.set_sway(index, model[index]->sway);
    }
    upload(scene);
    ASSERT_EQ(log.size(), c.runs.size());
    for (std::size_t r = 0; r < c.runs.size(); ++r) {
      const auto [first, last] = c.runs[r];
      EXPECT_EQ(log[r],
                (WriteNote{"instance pool", first * 112ull, records(model, first, last).bytes}))
          << "run " << r;
    }
    EXPECT_EQ(read(scene.instance_pool().buffer, 0, 31 * 112), records(model, 0, 30).bytes);
  }
}

TEST_F(StoreTest, NewStaticSlotsGoUpInOneWriteFromTheUploadedCount) {
  Scene scene = make();
  std::vector<std::optional<Instance>> model;
  WriteLog log;
  scene.set_write_log(&log);
  for (std::uint32_t i = 0; i < 5; ++i) {
    model.push_back(placed(1, {0, static_cast<float>(i), 0}, i));
    ASSERT_TRUE(scene.add_instance(*model.back()));
  }
  upload(scene);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], (WriteNote{"instance pool", 0, records(model, 0, 4).bytes}));

  // Two more, one of them taken and given back and taken again before the upload, and one old
  // slot changed: the old one in a run of its own, the new ones together, each once.
  log.clear();
  for (std::uint32_t i = 5; i < 7; ++i) {
    model.push_back(placed(2, {1, static_cast<float>(i), 0}, i));
    ASSERT_TRUE(scene.add_instance(*model.back()));
  }
  scene.remove_instance(5);
  ASSERT_EQ(scene.add_instance(*model[5]), 5u);
  model[1]->sway = 9;
  scene.set_sway(1, 9);
  upload(scene);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], (WriteNote{"instance pool", 112, records(model, 1, 1).bytes}));
  EXPECT_EQ(log[1], (WriteNote{"instance pool", 5 * 112, records(model, 5, 6).bytes}));

  log.clear();
  upload(scene);
  EXPECT_TRUE(log.empty());
}

TEST_F(StoreTest, TheDynamicRangeGoesUpInOneWrite) {
  Scene scene = make();
  const std::uint32_t base = scene.dynamic_base();
  std::vector<std::optional<Instance>> model;
  for (std::uint32_t j = 0; j < 6; ++j) {
    model.push_back(placed(0, {0, 0, static_cast<float>(j)}, 100 + j));
    ASSERT_EQ(scene.add_dynamic(*model.back()), base + j);
  }
  WriteLog log;
  scene.set_write_log(&log);
  upload(scene);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], (WriteNote{"instance pool", base * 112ull, records(model, 0, 5).bytes}));

  log.clear();
  scene.remove_instance(base + 4);
  model[4].reset();
  model[1]->cell = 3;
  scene.set_cell(base + 1, 3);
  upload(scene);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], (WriteNote{"instance pool", (base + 1) * 112ull, records(model, 1, 4).bytes}));
  EXPECT_EQ(read(scene.instance_pool().buffer, base * 112, 6 * 112), records(model, 0, 5).bytes);
}

TEST_F(StoreTest, TheFirstWriteTheQueueRefusesIsTheAnswerAndNoneAfterItIsHandedOver) {
  // A device of its own, lost before the upload: the queue refuses the first write.
  auto lost = Gpu::headless();
  ASSERT_TRUE(lost.has_value()) << lost.error().display();
  auto made = Scene::create(*lost, small_counts());
  ASSERT_TRUE(made.has_value()) << made.error().display();
  Scene& scene = *made;
  std::vector<std::optional<Instance>> model;
  for (std::uint32_t i = 0; i < 3; ++i) {
    model.push_back(placed(0, {static_cast<float>(i), 0, 0}, i));
    ASSERT_TRUE(scene.add_instance(*model.back()));
  }
  ASSERT_TRUE(scene.add_dynamic(placed(0, {0, 1, 0}, 7)));
  WriteLog log;
  scene.set_write_log(&log);
  lost->device.force_loss_for_testing();
  gpu::Queue queue = lost->queue;
  const auto done = scene.upload(queue);
  ASSERT_FALSE(done.has_value());
  EXPECT_NE(done.error().display().find("instance pool"), std::string::npos)
      << done.error().display();
  // The refused write is noted with the bytes it was given; the dynamic range after it is not.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], (WriteNote{"instance pool", 0, records(model, 0, 2).bytes}));
}

}  // namespace
}  // namespace ostrel::engine
