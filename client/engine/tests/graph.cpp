// The frame graph: the world frame's declaration, the checks that refuse a declaration that
// does not hold together, the recorder's order, and per-pass GPU times on the software driver.

#include "engine_test.hpp"

#include <ostrel/engine/render/graph.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace ostrel::engine {
namespace {

std::size_t index_of(const GraphDecl& decl, std::string_view name) {
  const auto found = std::find_if(decl.passes.begin(), decl.passes.end(),
                                  [&](const PassDecl& pass) { return pass.name == name; });
  return static_cast<std::size_t>(found - decl.passes.begin());
}

TEST(WorldFrame, Declares56PassesThatHoldTogether) {
  const GraphDecl decl = graph_decl();
  EXPECT_TRUE(decl.validate().has_value());
  ASSERT_EQ(decl.passes.size(), 56u);
  EXPECT_EQ(std::count_if(decl.passes.begin(), decl.passes.end(),
                          [](const PassDecl& pass) { return pass.kind == PassKind::Compute; }),
            16);
  EXPECT_EQ(timestamp_queries(decl.passes.size()), 112u);

  EXPECT_EQ(decl.passes.front().name, "atmosphere");
  EXPECT_EQ(decl.passes[39].name, "ui blur up and down");
  EXPECT_EQ(decl.passes[40].name, "ui blur 2 stack");
  EXPECT_EQ(decl.passes[42].name, "ui blur 2 up and down");
  EXPECT_EQ(decl.passes[54].name, "ui blur 6 up and down");
  EXPECT_EQ(decl.passes.back().name, "composite");
  EXPECT_TRUE(decl.passes[index_of(decl, "trails")].reads.empty());
  EXPECT_TRUE(decl.passes[index_of(decl, "atmosphere")].reads.empty());
  EXPECT_EQ(decl.passes.back().writes, std::vector<std::string_view>{"output"});
  for (std::size_t round = 0; round < 5; ++round) {
    const PassDecl& stack = decl.passes[40 + 3 * round];
    EXPECT_EQ(stack.reads, (std::vector<std::string_view>{"picture", "ui", "blur"}));
    EXPECT_EQ(stack.writes, std::vector<std::string_view>{"blur a"});
    EXPECT_EQ(decl.passes[41 + 3 * round].reads, std::vector<std::string_view>{"blur a"});
    EXPECT_EQ(decl.passes[42 + 3 * round].writes, std::vector<std::string_view>{"blur"});
  }
  EXPECT_EQ(decl.imports, (std::vector<std::string_view>{"instances", "meshes", "vertices",
                                                         "materials", "far-terrain", "lamps",
                                                         "rays", "land", "ui", "particles"}));
  EXPECT_EQ(decl.exports, (std::vector<std::string_view>{"motion", "ids", "output"}));
  std::set<std::string_view> names;
  for (const PassDecl& pass : decl.passes) {
    EXPECT_TRUE(names.insert(pass.name).second) << pass.name;
  }

  // The resources written by several passes, each by as many as the frame's design says.
  std::map<std::string_view, int> writers;
  for (const PassDecl& pass : decl.passes) {
    for (const std::string_view write : pass.writes) {
      ++writers[write];
    }
  }
  const std::map<std::string_view, int> several = {{"hdr", 9},    {"reactive", 5}, {"depth", 3},
                                                   {"motion", 3}, {"objects", 3},  {"blur a", 6},
                                                   {"blur b", 6}, {"blur", 6}};
  for (const auto& [resource, count] : writers) {
    const auto expected = several.find(resource);
    EXPECT_EQ(count, expected == several.end() ? 1 : expected->second) << resource;
  }
}

PassDecl pass(std::string_view name, std::vector<std::string_view> reads,
              std::vector<std::string_view> writes, PassKind kind = PassKind::Compute) {
  return {std::move(reads), std::move(writes), name, kind};
}

TEST(GraphCheck, RefusesTheFirstFaultInItsOrder) {
  GraphDecl moved_blur = graph_decl();
  const auto stack = moved_blur.passes.begin() + 40;
  std::rotate(moved_blur.passes.begin() + 39, stack, stack + 1);

  struct Case {
    const char* what;
    GraphDecl decl;
    std::optional<GraphError> error;
  };
  const std::vector<Case> cases = {
      {"a repeated name, before the repeat's reads are looked at",
       {{pass("a", {}, {"x"}), pass("a", {"nothing"}, {"y"})}, {}, {"x", "y"}},
       GraphError::duplicate_pass("a")},
      {"a read of a later write",
       {{pass("a", {"y"}, {"x"}), pass("b", {}, {"y"})}, {}, {"x"}},
       GraphError::unmet_read("a", "y")},
      {"a pass's own write does not meet its read",
       {{pass("a", {"x"}, {"x"})}, {}, {"x"}},
       GraphError::unmet_read("a", "x")},
      {"an unmet read is found before an unused write earlier in the frame",
       {{pass("a", {}, {"unused"}), pass("b", {"missing"}, {})}, {}, {}},
       GraphError::unmet_read("b", "missing")},
      {"an unexported last write",
       {{pass("a", {"in"}, {"x"}), pass("b", {"x"}, {"y"})}, {"in"}, {}},
       GraphError::unused_write("y")},
      {"the same last write exported",
       {{pass("a", {"in"}, {"x"}), pass("b", {"x"}, {"y"})}, {"in"}, {"y"}},
       std::nullopt},
      {"a second writer nothing reads after",
       {{pass("a", {}, {"x"}), pass("b", {"x"}, {"out"}), pass("c", {}, {"x"})}, {}, {"out"}},
       GraphError::unused_write("x")},
      {"an import nothing reads", {{pass("a", {}, {"out"})}, {"unread"}, {"out"}}, std::nullopt},
      {"the second blur round's stack before the first round's last pass", moved_blur,
       GraphError::unmet_read("ui blur 2 stack", "blur")},
  };
  for (const Case& c : cases) {
    const auto checked = c.decl.validate();
    if (c.error) {
      ASSERT_FALSE(checked.has_value()) << c.what;
      EXPECT_EQ(checked.error(), EngineError::graph(*c.error))
          << c.what << ": " << checked.error().display();
    } else {
      EXPECT_TRUE(checked.has_value()) << c.what << ": " << checked.error().display();
    }
  }
}

using Graph = testing::EngineTest;

TEST_F(Graph, AFailedCheckStopsTheGraphBeingMade) {
  GraphDecl decl{{pass("a", {}, {"x"}), pass("a", {}, {"y"})}, {}, {"x", "y"}};
  auto graph = FrameGraph::create(gpu(), std::move(decl));
  ASSERT_FALSE(graph.has_value());
  EXPECT_EQ(graph.error().display(), "frame graph: two passes are named a");
}

std::string escaped(std::string_view text) {
  return std::regex_replace(std::string(text), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

GraphDecl two_passes() {
  return {{pass("first", {}, {"x"}, PassKind::Compute),
           pass("second", {"x"}, {"out"}, PassKind::Render)},
          {},
          {"out"}};
}

TEST_F(Graph, RecordingOutOfOrderStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto made = FrameGraph::create(gpu(), two_passes());
  ASSERT_TRUE(made.has_value());
  FrameGraph& graph = *made;
  const std::optional<gpu::RenderPassColorAttachment> colour = gpu::RenderPassColorAttachment{
      testing::target(gpu()), gpu::LoadOp::Clear, gpu::StoreOp::Store, {}};
  const auto encoder = [&] { return gpu().device.create_command_encoder("frame"); };

  EXPECT_DEATH(
      {
        FrameRecorder recorder = graph.begin(encoder());
        recorder.render("second", std::span(&colour, 1));
      },
      escaped("frame graph: second recorded out of order (expected \"first\")"));
  EXPECT_DEATH(
      {
        FrameRecorder recorder = graph.begin(encoder());
        recorder.render("first", std::span(&colour, 1));
      },
      escaped("frame graph: first recorded out of order (expected \"first\")"));
  EXPECT_DEATH(
      {
        FrameRecorder recorder = graph.begin(encoder());
        recorder.skip("first", PassKind::Render);
      },
      escaped("frame graph: first recorded out of order (expected \"first\")"));
  EXPECT_DEATH(
      {
        FrameRecorder recorder = graph.begin(encoder());
        recorder.compute("first").end();
        recorder.render("second", std::span(&colour, 1)).end();
        recorder.compute("third");
      },
      escaped("frame graph: third recorded out of order (expected none)"));
  EXPECT_DEATH(
      {
        FrameRecorder recorder = graph.begin(encoder());
        recorder.compute("first").end();
        (void)std::move(recorder).finish();
      },
      escaped("frame graph: passes left unrecorded"));

  // In order, every pass recorded or skipped: the encoder comes back to be finished.
  FrameRecorder recorder = graph.begin(encoder());
  recorder.compute("first").end();
  recorder.skip("second", PassKind::Render);
  EXPECT_EQ(recorder.next(), 2u);
  gpu::CommandEncoder finished = std::move(recorder).finish();
  EXPECT_TRUE(finished.finish().has_value());
}

// Records every pass of the declaration: the named ones skipped, compute passes empty but for
// `busy` in the named one, render passes clearing the target. After `swap_after` the recorded
// part is submitted on its own and the frame goes on on a fresh encoder.
struct FrameShape {
  std::set<std::string_view> skipped;
  std::string_view busy_pass;
  const testing::Busy* busy = nullptr;
  std::string_view swap_after;
};

void record_frame(FrameGraph& graph, const Gpu& gpu, const gpu::TextureView& target,
                  const FrameShape& shape) {
  const std::optional<gpu::RenderPassColorAttachment> colour =
      gpu::RenderPassColorAttachment{target, gpu::LoadOp::Clear, gpu::StoreOp::Store, {}};
  gpu::Queue queue = gpu.queue;
  FrameRecorder recorder = graph.begin(gpu.device.create_command_encoder("frame"));
  for (const PassDecl& declared : graph.decl().passes) {
    if (shape.skipped.contains(declared.name)) {
      recorder.skip(declared.name, declared.kind);
    } else if (declared.kind == PassKind::Compute) {
      gpu::ComputePassEncoder pass = recorder.compute(declared.name);
      if (shape.busy != nullptr && declared.name == shape.busy_pass) {
        shape.busy->dispatch(pass);
      }
    } else {
      recorder.render(declared.name, std::span(&colour, 1)).end();
    }
    if (declared.name == shape.swap_after) {
      gpu::CommandEncoder part =
          recorder.swap_encoder(gpu.device.create_command_encoder("frame, second part"));
      auto commands = part.finish();
      ASSERT_TRUE(commands.has_value());
      ASSERT_TRUE(queue.submit(*commands).has_value());
    }
  }
  auto commands = std::move(recorder).finish().finish();
  ASSERT_TRUE(commands.has_value());
  ASSERT_TRUE(queue.submit(*commands).has_value());
  graph.submitted(queue);
}

const FrameShape kNothingFaded{{"faded depth", "faded"}, {}, nullptr, {}};

TEST_F(Graph, AFrameGivesTheGpuTimeOfEveryPass) {
  auto made = FrameGraph::create(gpu(), graph_decl());
  ASSERT_TRUE(made.has_value()) << made.error().display();
  FrameGraph& graph = *made;
  ASSERT_TRUE(graph.timed());
  EXPECT_TRUE(graph.pass_times().empty());
  const gpu::TextureView target = testing::target(gpu());

  // As the temporal resolve does, the frame is submitted in two parts; here the first part is
  // only "atmosphere", and every other pass is on the fresh encoder.
  FrameShape shape = kNothingFaded;
  shape.swap_after = "atmosphere";
  record_frame(graph, gpu(), target, shape);
  graph.collect(gpu().device, CollectWait::Yes);

  EXPECT_EQ(graph.measured_frames(), 1u);
  EXPECT_FALSE(graph.in_flight());
  const auto times = graph.pass_times();
  ASSERT_EQ(times.size(), 56u);
  double sum = 0.0;
  for (std::size_t i = 0; i < times.size(); ++i) {
    EXPECT_EQ(times[i].name, graph.decl().passes[i].name);
    EXPECT_GE(times[i].ms, 0.0) << times[i].name;
    sum += times[i].ms;
  }
  EXPECT_EQ(times[index_of(graph.decl(), "faded depth")].ms, 0.0);
  EXPECT_EQ(times[index_of(graph.decl(), "faded")].ms, 0.0);
  // Passes on both encoders carry their stamps (an unstamped pass reads 0).
  EXPECT_GT(times[index_of(graph.decl(), "atmosphere")].ms, 0.0);
  EXPECT_GT(times[index_of(graph.decl(), "hiz")].ms, 0.0);
  EXPECT_GT(times[index_of(graph.decl(), "composite")].ms, 0.0);
  EXPECT_GT(graph.frame_ms(), 0.0);
  // The passes run one after another inside the frame's span.
  EXPECT_LE(sum, graph.frame_ms() * (1.0 + 1e-9));
}

TEST_F(Graph, ASkippedPassReadsZeroAndItsEarlierStampsAreLeftOut) {
  auto made = FrameGraph::create(gpu(), graph_decl());
  ASSERT_TRUE(made.has_value()) << made.error().display();
  FrameGraph& graph = *made;
  const gpu::TextureView target = testing::target(gpu());
  // Far longer than a frame of empty passes.
  const testing::Busy busy = testing::busy(gpu(), 300'000'000);

  // The first frame records the faded passes, then works a long while after them.
  record_frame(graph, gpu(), target, {{}, "bloom", &busy, {}});
  graph.collect(gpu().device, CollectWait::Yes);
  ASSERT_EQ(graph.pass_times().size(), 56u);
  const double first_frame = graph.frame_ms();

  // The second skips them. Their queries still hold the first frame's stamps, from before that
  // long work: counted, they would stretch the second frame over it.
  record_frame(graph, gpu(), target, kNothingFaded);
  graph.collect(gpu().device, CollectWait::Yes);
  EXPECT_EQ(graph.measured_frames(), 2u);
  EXPECT_EQ(graph.pass_times()[index_of(graph.decl(), "faded depth")].ms, 0.0);
  EXPECT_EQ(graph.pass_times()[index_of(graph.decl(), "faded")].ms, 0.0);
  EXPECT_GT(graph.frame_ms(), 0.0);
  EXPECT_LT(graph.frame_ms(), first_frame / 2) << "first frame " << first_frame << " ms";
}

TEST_F(Graph, OneMeasuredFrameIsInFlightAtATime) {
  auto made = FrameGraph::create(gpu(), graph_decl());
  ASSERT_TRUE(made.has_value()) << made.error().display();
  FrameGraph& graph = *made;
  const gpu::TextureView target = testing::target(gpu());

  // The GPU is kept busy, so the first frame cannot have finished when it is collected.
  testing::occupy(gpu());
  EXPECT_FALSE(graph.in_flight());
  record_frame(graph, gpu(), target, kNothingFaded);
  EXPECT_TRUE(graph.in_flight());
  graph.collect(gpu().device, CollectWait::No);
  EXPECT_TRUE(graph.in_flight());
  EXPECT_EQ(graph.measured_frames(), 0u);
  EXPECT_TRUE(graph.pass_times().empty());
  EXPECT_EQ(graph.frame_ms(), 0.0);

  // Frames recorded meanwhile carry no timestamps and are not measured.
  for (int frame = 0; frame < 4; ++frame) {
    EXPECT_FALSE(graph.begin(gpu().device.create_command_encoder("peek")).stamping());
    record_frame(graph, gpu(), target, kNothingFaded);
    graph.collect(gpu().device, CollectWait::No);
  }
  graph.collect(gpu().device, CollectWait::Yes);
  EXPECT_FALSE(graph.in_flight());
  EXPECT_EQ(graph.measured_frames(), 1u);
  EXPECT_EQ(graph.pass_times().size(), 56u);
  const double first_ms = graph.frame_ms();
  EXPECT_GT(first_ms, 0.0);

  // Once it is back, the next frame is measured again.
  EXPECT_TRUE(graph.begin(gpu().device.create_command_encoder("peek")).stamping());
  record_frame(graph, gpu(), target, kNothingFaded);
  EXPECT_TRUE(graph.in_flight());
  graph.collect(gpu().device, CollectWait::Yes);
  EXPECT_EQ(graph.measured_frames(), 2u);
}

TEST_F(Graph, WithoutTimestampsNothingIsMeasured) {
  Gpu untimed = gpu();
  untimed.features =
      static_cast<gpu::Feature>(static_cast<std::uint32_t>(untimed.features) &
                                ~static_cast<std::uint32_t>(gpu::Feature::TimestampQuery));
  auto made = FrameGraph::create(untimed, graph_decl());
  ASSERT_TRUE(made.has_value()) << made.error().display();
  FrameGraph& graph = *made;
  EXPECT_FALSE(graph.timed());
  const gpu::TextureView target = testing::target(gpu());
  EXPECT_FALSE(graph.begin(gpu().device.create_command_encoder("peek")).stamping());
  record_frame(graph, gpu(), target, kNothingFaded);
  graph.collect(gpu().device, CollectWait::Yes);
  EXPECT_FALSE(graph.in_flight());
  EXPECT_TRUE(graph.pass_times().empty());
  EXPECT_EQ(graph.frame_ms(), 0.0);
  EXPECT_EQ(graph.measured_frames(), 0u);
}

}  // namespace
}  // namespace ostrel::engine
