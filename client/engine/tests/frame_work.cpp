// The renderer's error texts and the per-thread frame work tally.

#include <ostrel/engine/render/error.hpp>
#include <ostrel/engine/render/frame_work.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace ostrel::engine {
namespace {

TEST(EngineError, ShowsEachKindWithItsPayload) {
  struct Case {
    EngineError error;
    EngineError::Kind kind;
    const char* text;
  };
  const std::vector<Case> cases = {
      {EngineError::device("no GPU adapter: none"), EngineError::Kind::Device,
       "graphics device: no GPU adapter: none"},
      {EngineError::full("instance pool", 12), EngineError::Kind::Full,
       "the instance pool is full (12 more wanted)"},
      {EngineError::graph(GraphError::duplicate_pass("hiz")), EngineError::Kind::Graph,
       "frame graph: two passes are named hiz"},
      {EngineError::graph(GraphError::unmet_read("cull", "hiz")), EngineError::Kind::Graph,
       "frame graph: pass cull reads hiz, which nothing before it writes and nothing imports"},
      {EngineError::graph(GraphError::unused_write("bloom")), EngineError::Kind::Graph,
       "frame graph: bloom is written but never read and not exported"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.kind(), c.kind) << c.text;
    EXPECT_EQ(c.error.display(), c.text);
  }
}

TEST(FrameWork, TakeReturnsTheTallyAndStartsAgainAtZero) {
  frame_work::take();
  FrameWork& work = frame_work::current();
  work.pipelines += 3;
  work.shaders += 1;
  work.compile_ms += 2.5f;
  work.texture_bytes += 1u << 20;
  const FrameWork first = frame_work::take();
  EXPECT_EQ(first.pipelines, 3u);
  EXPECT_EQ(first.shaders, 1u);
  EXPECT_EQ(first.compile_ms, 2.5f);
  EXPECT_EQ(first.texture_bytes, 1u << 20);
  EXPECT_EQ(frame_work::take(), FrameWork{});
}

TEST(FrameWork, MillisecondsAreWholeSecondsAndNanosecondsInSinglePrecision) {
  using namespace std::chrono;
  const frame_work::Clock::time_point start{};
  struct Case {
    nanoseconds span;
    float ms;
  };
  const std::vector<Case> cases = {
      {0ns, 0.0f},
      {2ms, 2.0f},
      {1500ms, 1500.0f},
      {250us, 0.25f},
      // Seconds and nanoseconds are added in single precision before the scaling.
      {seconds(3) + nanoseconds(1), (3.0f + 1.0f / 1e9f) * 1000.0f},
      {seconds(86'400) + milliseconds(7), (86'400.0f + 0.007f) * 1000.0f},
      // An end before the start counts as no time.
      {-5ms, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frame_work::ms_between(start, start + c.span), c.ms) << c.span.count() << " ns";
  }
}

}  // namespace
}  // namespace ostrel::engine
