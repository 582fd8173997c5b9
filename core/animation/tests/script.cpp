#include <ostrel/animation/anim_assets.hpp>
#include <ostrel/animation/script.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace ostrel::animation {
namespace {

using primitives::LocalTime;

// A step whose hook names it: a sound hook whose id is the step's label.
ScriptStep step(double start, std::uint32_t label) {
  return ScriptStep{start, AnimHook{hook_kind::kSound, HookValue{label}, 0}};
}

std::uint32_t label_of(const AnimHook& hook) {
  return std::get<HookValue>(hook.payload).value;
}

std::string labels(const std::vector<ScriptStep>& steps) {
  std::string out;
  for (const auto& s : steps) {
    out += static_cast<char>('A' + label_of(s.hook));
  }
  return out;
}

std::vector<ScriptStep> lettered(const std::vector<double>& times) {
  std::vector<ScriptStep> steps;
  for (std::size_t i = 0; i < times.size(); ++i) {
    steps.push_back(step(times[i], static_cast<std::uint32_t>(i)));
  }
  return steps;
}

TEST(SortScriptData, WorkedOrders) {
  struct Case {
    std::vector<double> times;
    std::string expected;
  };
  const std::vector<Case> cases{
      {{1, 0, 1, 0}, "DBAC"},
      {std::vector<double>(10, 0.0), "JFCDEBGHIA"},
      {std::vector<double>(8, 0.0), "ABCDEFGH"},
      {std::vector<double>(5, 2.5), "ABCDE"},
      {{0.5}, "A"},
      {{}, ""},
      {{3, 2, 1}, "CBA"},
  };
  for (const auto& c : cases) {
    auto steps = lettered(c.times);
    sort_script_data(steps);
    EXPECT_EQ(labels(steps), c.expected);
  }
}

// The same procedure written again, partitions sorted by recursion instead of a stack; the
// order the partitions are taken in does not change the result, since they do not overlap.
void reference_sort(std::vector<ScriptStep>& s, long lo, long hi) {
  auto t = [&](long k) { return s[static_cast<std::size_t>(k)].start_time; };
  auto exchange = [&](long a, long b) {
    std::swap(s[static_cast<std::size_t>(a)], s[static_cast<std::size_t>(b)]);
  };
  if (hi <= lo) {
    return;
  }
  if (hi - lo + 1 <= 8) {
    for (long end = hi; end > lo; --end) {
      long largest = lo;
      for (long p = lo + 1; p <= end; ++p) {
        if (t(p) >= t(largest)) {
          largest = p;
        }
      }
      exchange(largest, end);
    }
    return;
  }
  long mid = lo + (hi - lo + 1) / 2;
  if (t(mid) <= t(lo)) {
    exchange(lo, mid);
  }
  if (t(hi) <= t(lo)) {
    exchange(lo, hi);
  }
  if (t(hi) <= t(mid)) {
    exchange(mid, hi);
  }
  long i = lo;
  long j = hi;
  while (true) {
    if (i < mid) {
      i += 1;
      while (i < mid && t(i) < t(mid)) {
        i += 1;
      }
    }
    if (i >= mid) {
      i += 1;
      while (i <= hi && t(i) < t(mid)) {
        i += 1;
      }
    }
    j -= 1;
    while (j > mid && t(j) >= t(mid)) {
      j -= 1;
    }
    if (i > j) {
      break;
    }
    exchange(i, j);
    if (j == mid) {
      mid = i;
    }
  }
  if (j == mid) {
    j -= 1;
  }
  reference_sort(s, lo, j);
  reference_sort(s, i, hi);
}

TEST(SortScriptData, MatchesTheProcedureOnRandomLists) {
  std::mt19937 random(20261217);
  for (int round = 0; round < 400; ++round) {
    const int length = static_cast<int>(random() % 60);
    // Few distinct times, so that ties are common.
    const int distinct = 1 + static_cast<int>(random() % 6);
    std::vector<double> times;
    for (int k = 0; k < length; ++k) {
      times.push_back(0.25 * static_cast<double>(random() % static_cast<unsigned>(distinct)));
    }
    auto steps = lettered(times);
    auto expected = steps;
    reference_sort(expected, 0, static_cast<long>(expected.size()) - 1);
    sort_script_data(steps);
    ASSERT_EQ(steps, expected) << "round " << round;
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end(), [](const auto& a, const auto& b) {
      return a.start_time < b.start_time;
    }));
  }
}

TEST(PhysicsScriptData, LengthIsTheLastStepAfterSorting) {
  auto data = PhysicsScriptData::from_steps(lettered({2.0, 0.5, 1.25}));
  EXPECT_EQ(labels(data.steps), "BCA");
  EXPECT_EQ(data.length, 2.0);
  EXPECT_EQ(PhysicsScriptData::from_steps({}).length, 0.0);
}

// Scripts by id; nothing else.
class ScriptAssets final : public AnimAssets {
 public:
  void add(std::uint32_t id, std::vector<ScriptStep> steps) {
    scripts_[id] =
        std::make_shared<const PhysicsScriptData>(PhysicsScriptData::from_steps(std::move(steps)));
  }

  Shared<PhysicsScriptData> script(DataId id) const override {
    auto found = scripts_.find(id.value);
    return found == scripts_.end() ? nullptr : found->second;
  }
  Shared<MotionTableData> motion_table(DataId) const override { return nullptr; }
  Shared<AnimationData> animation(DataId) const override { return nullptr; }
  Shared<SetupData> setup(DataId) const override { return nullptr; }
  Shared<PhysicsScriptTableData> script_table(DataId) const override { return nullptr; }
  Shared<ParticleEmitterInfo> emitter_info(DataId) const override { return nullptr; }
  Shared<DegradeInfo> degrade_info(DataId) const override { return nullptr; }
  GfxObjLookup gfxobj(DataId) const override { return GfxObjLookup::missing(); }
  Shared<std::vector<SurfaceFacts>> gfxobj_surfaces(DataId) const override { return nullptr; }
  std::optional<bool> picture_indexed(DataId) const override { return std::nullopt; }

 private:
  std::map<std::uint32_t, Shared<PhysicsScriptData>> scripts_;
};

std::vector<std::uint32_t> fire(ScriptManager& manager, double time) {
  std::vector<AnimHook> hooks;
  manager.update_scripts(hooks, LocalTime{time});
  std::vector<std::uint32_t> out;
  for (const auto& hook : hooks) {
    out.push_back(label_of(hook));
  }
  return out;
}

using Labels = std::vector<std::uint32_t>;

TEST(ScriptManager, ScriptsPlayBackToBack) {
  ScriptAssets assets;
  assets.add(1, {step(0.0, 10), step(1.0, 11), step(2.0, 12)});  // X, length 2
  assets.add(2, {step(0.5, 20), step(0.75, 21)});                // Y
  ScriptManager manager;
  ASSERT_TRUE(manager.add_script(DataId{1}, assets, LocalTime{10.0}));
  ASSERT_TRUE(manager.add_script(DataId{2}, assets, LocalTime{11.0}));
  EXPECT_EQ(manager.queue()[1].start, LocalTime{12.0});

  EXPECT_EQ(fire(manager, 9.99), Labels{});
  EXPECT_EQ(fire(manager, 10.0), Labels{10});
  EXPECT_EQ(fire(manager, 11.5), Labels{11});
  // X's last step sets the next due time to Y's first step: 12 + 0.5, not 11 + 0.5.
  EXPECT_EQ(fire(manager, 12.0), Labels{12});
  EXPECT_EQ(manager.next_time(), LocalTime{12.5});
  EXPECT_EQ(fire(manager, 12.49), Labels{});
  EXPECT_EQ(fire(manager, 12.5), Labels{20});
  EXPECT_EQ(fire(manager, 13.0), Labels{21});
  EXPECT_TRUE(manager.queue().empty());
  EXPECT_EQ(manager.next_time(), LocalTime{-1.0});
}

TEST(ScriptManager, OneLateUpdateFiresEveryDueStepAcrossScripts) {
  ScriptAssets assets;
  assets.add(1, {step(0.0, 1), step(0.25, 2), step(0.5, 3)});
  assets.add(2, {});  // retired without firing
  assets.add(3, {step(0.0, 4), step(0.1, 5), step(9.0, 6)});
  ScriptManager manager;
  ASSERT_TRUE(manager.add_script(DataId{1}, assets, LocalTime{0.0}));
  ASSERT_TRUE(manager.add_script(DataId{2}, assets, LocalTime{0.0}));
  ASSERT_TRUE(manager.add_script(DataId{3}, assets, LocalTime{0.0}));
  EXPECT_EQ(fire(manager, 5.0), (Labels{1, 2, 3, 4, 5}));
  EXPECT_EQ(manager.queue().size(), 1U);
  EXPECT_EQ(manager.next_time(), LocalTime{0.5 + 9.0});
  EXPECT_EQ(fire(manager, 9.5), Labels{6});
  EXPECT_TRUE(manager.queue().empty());
}

TEST(ScriptManager, ASingleStepScriptFiresAndRetiresInOneCall) {
  ScriptAssets assets;
  assets.add(7, {step(0.0, 70)});
  ScriptManager manager;
  ASSERT_TRUE(manager.add_script(DataId{7}, assets, LocalTime{3.0}));
  EXPECT_EQ(fire(manager, 2.0), Labels{});
  EXPECT_EQ(fire(manager, 3.25), Labels{70});
  EXPECT_TRUE(manager.queue().empty());
  EXPECT_EQ(manager.current(), -1);
}

TEST(ScriptManager, AnUnknownScriptChangesNothing) {
  ScriptAssets assets;
  assets.add(1, {step(0.0, 1), step(1.0, 2)});
  ScriptManager manager;
  ASSERT_TRUE(manager.add_script(DataId{1}, assets, LocalTime{0.0}));
  EXPECT_EQ(fire(manager, 0.0), Labels{1});
  EXPECT_FALSE(manager.add_script(DataId{99}, assets, LocalTime{0.5}));
  EXPECT_EQ(manager.queue().size(), 1U);
  EXPECT_EQ(manager.current(), 0);
  EXPECT_EQ(manager.next_time(), LocalTime{1.0});
  EXPECT_EQ(fire(manager, 1.0), Labels{2});
}

TEST(HookList, AddAppendsACopyAtTheEnd) {
  std::vector<AnimHook> list{AnimHook::animation_done()};
  const AnimHook hook{hook_kind::kScale, HookScale{2.0F, 0.5F}, 1};
  hooks::add_to_list(list, hook);
  ASSERT_EQ(list.size(), 2U);
  EXPECT_EQ(list[0], AnimHook::animation_done());
  EXPECT_EQ(list[1], hook);
  EXPECT_EQ(list[0].kind, hook_kind::kAnimationDone);
  EXPECT_EQ(list[0].direction, 0);
}

}  // namespace
}  // namespace ostrel::animation
