// The pipeline pool on its worker threads: results handed to their own waiters in any order,
// failures carried to the waiter alone, queued jobs run before the workers are joined, and the
// work tally kept on the thread that did the work.

#include "engine_test.hpp"

#include <ostrel/engine/render/frame_work.hpp>
#include <ostrel/engine/render/jobs.hpp>

#include <ostrel/primitives/thread.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace ostrel::engine {
namespace {

namespace thread = primitives::thread;

struct Done {
  std::uint64_t value = 0;
  std::string thread;
};

TEST(PipelineJobs, TwoHundredJobsOnEightWorkersWaitedInReverse) {
  Jobs pool = Jobs::with_threads(8);
  ASSERT_EQ(pool.threads(), 8u);
  std::vector<Pending<Done>> pending;
  for (std::uint64_t i = 0; i < 200; ++i) {
    pending.push_back(pool.run([i]() -> std::expected<Done, EngineError> {
      std::uint64_t value = i;
      for (int round = 0; round < 1000; ++round) {
        value = value * 6364136223846793005u + 1442695040888963407u;
      }
      return Done{value, thread::current_name()};
    }));
  }
  std::set<std::string> threads;
  for (std::uint64_t i = 200; i-- > 0;) {
    auto done = std::move(pending[i]).wait();
    ASSERT_TRUE(done.has_value());
    std::uint64_t expected = i;
    for (int round = 0; round < 1000; ++round) {
      expected = expected * 6364136223846793005u + 1442695040888963407u;
    }
    EXPECT_EQ(done->value, expected) << "job " << i;
    threads.insert(done->thread);
  }
  for (const std::string& name : threads) {
    EXPECT_TRUE(name.starts_with("pipelines ") && name.size() == 11 && name[10] >= '0' &&
                name[10] <= '7')
        << name;
  }
}

TEST(PipelineJobs, AFailingJobFailsOnlyItsOwnWaiter) {
  Jobs pool = Jobs::with_threads(3);
  auto before = pool.run([]() -> std::expected<int, EngineError> { return 1; });
  auto failing = pool.run([]() -> std::expected<int, EngineError> {
    return std::unexpected(EngineError::full("shadow caster table", 3));
  });
  auto throwing = pool.run([]() -> std::expected<int, EngineError> {
    throw std::runtime_error("the description named no vertex entry");
  });
  std::vector<Pending<int>> after;
  for (int i = 0; i < 12; ++i) {
    after.push_back(pool.run([i]() -> std::expected<int, EngineError> { return 100 + i; }));
  }
  EXPECT_EQ(std::move(failing).wait(),
            std::unexpected(EngineError::full("shadow caster table", 3)));
  try {
    const auto value = std::move(throwing).wait();
    ADD_FAILURE() << "the job's failure was not raised in the waiter (" << value.has_value() << ")";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "the description named no vertex entry");
  }
  EXPECT_EQ(std::move(before).wait(), 1);
  // The workers went on with the next jobs.
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(std::move(after[i]).wait(), 100 + i);
  }
}

TEST(PipelineJobs, DroppingThePoolRunsTheQueuedJobsFirst) {
  std::atomic<int> ran{0};
  std::promise<void> open;
  std::shared_future<void> gate = open.get_future().share();
  {
    Jobs pool = Jobs::with_threads(2);
    ASSERT_EQ(pool.threads(), 2u);
    // Both workers wait at the gate while the rest of the jobs queue up behind them.
    for (int i = 0; i < 50; ++i) {
      // A dropped Pending leaves its job to run to the end.
      (void)pool.run([&, gate]() -> std::expected<int, EngineError> {
        gate.wait();
        ran.fetch_add(1);
        return 0;
      });
    }
    open.set_value();
  }
  EXPECT_EQ(ran.load(), 50);
}

TEST(PipelineJobs, ThePoolSizeComesFromTheEnvironment) {
  testing::EnvironmentVariable serial("OSTREL_SERIAL_PIPELINES");
  testing::EnvironmentVariable threads("OSTREL_PIPELINE_THREADS");
  serial.set(std::nullopt);
  threads.set(" 3 ");
  {
    Jobs pool = Jobs::create();
    EXPECT_EQ(pool.threads(), 3u);
  }
  threads.set("1");
  EXPECT_EQ(Jobs::create().threads(), 0u);
}

constexpr std::string_view kKernel = R"(
var<workgroup> value: u32;

@compute @workgroup_size(1)
fn one() {
  value = 1u;
}
)";

using PipelineJobsOnTheDevice = testing::EngineTest;

TEST_F(PipelineJobsOnTheDevice, APipelineMadeOnAWorkerCountsOnTheWorker) {
  auto layout = gpu().device.create_pipeline_layout({"one", {}});
  ASSERT_TRUE(layout.has_value());
  frame_work::take();
  Jobs pool = Jobs::with_threads(2);
  auto made =
      pool.run([copy = gpu(), layout = *layout]() mutable -> std::expected<FrameWork, EngineError> {
        frame_work::take();
        auto module = copy.shader("one", kKernel);
        if (!module) {
          return std::unexpected(module.error());
        }
        gpu::ComputePipelineDescriptor descriptor;
        descriptor.label = "one";
        descriptor.layout = layout;
        descriptor.module = *module;
        descriptor.entry_point = "one";
        auto pipeline = copy.compute_pipeline(descriptor);
        if (!pipeline) {
          return std::unexpected(pipeline.error());
        }
        return frame_work::take();
      });
  const auto worker = std::move(made).wait();
  ASSERT_TRUE(worker.has_value()) << worker.error().display();
  EXPECT_EQ(worker->pipelines, 1u);
  EXPECT_EQ(worker->shaders, 1u);
  const FrameWork caller = frame_work::take();
  EXPECT_EQ(caller.pipelines, 0u);
  EXPECT_EQ(caller.shaders, 0u);
}

}  // namespace
}  // namespace ostrel::engine
