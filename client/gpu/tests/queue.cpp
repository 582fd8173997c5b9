// WebGPU's ordering of queue writes (plain and staged), buffer mapping and the callbacks that
// run only inside a poll.

#include "glsl.hpp"
#include "gpu_test.hpp"

#include <gtest/gtest.h>

namespace ostrel::gpu {
namespace {

using QueueWrites = testing::GpuTest;

std::span<const std::byte> bytes_of(const std::uint32_t& value) {
  return std::as_bytes(std::span(&value, 1));
}

TEST_F(QueueWrites, AreSeenByLaterSubmissionsAndNoneBefore) {
  auto source =
      device().create_buffer({"written", 4, BufferUsage::CopyDst | BufferUsage::CopySrc, false});
  ASSERT_TRUE(source.has_value());
  std::vector<Buffer> copies;
  std::vector<CommandBuffer> commands;
  // All three command buffers are recorded before any write: what they see is decided by
  // when they are submitted.
  for (int i = 0; i < 3; ++i) {
    auto copy =
        device().create_buffer({"copy", 4, BufferUsage::CopyDst | BufferUsage::CopySrc, false});
    ASSERT_TRUE(copy.has_value());
    CommandEncoder encoder = device().create_command_encoder("copy");
    encoder.copy_buffer_to_buffer(*source, 0, *copy, 0, 4);
    auto finished = encoder.finish();
    ASSERT_TRUE(finished.has_value());
    copies.push_back(*copy);
    commands.push_back(*finished);
  }
  const std::uint32_t first = 0x11111111;
  const std::uint32_t second = 0x22222222;
  ASSERT_TRUE(queue().submit(commands[0]).has_value());
  ASSERT_TRUE(queue().write_buffer(*source, 0, bytes_of(first)).has_value());
  ASSERT_TRUE(queue().submit(commands[1]).has_value());
  ASSERT_TRUE(queue().write_buffer(*source, 0, bytes_of(second)).has_value());
  ASSERT_TRUE(queue().submit(commands[2]).has_value());
  ASSERT_TRUE(device().poll(PollType::Wait).has_value());
  EXPECT_EQ(testing::read_values<std::uint32_t>(device(), copies[0], 1)[0], 0u);
  EXPECT_EQ(testing::read_values<std::uint32_t>(device(), copies[1], 1)[0], first);
  EXPECT_EQ(testing::read_values<std::uint32_t>(device(), copies[2], 1)[0], second);
}

TEST_F(QueueWrites, RefuseUnalignedAndOutOfRangeWrites) {
  auto buffer = device().create_buffer({"small", 16, BufferUsage::CopyDst, false});
  auto unwritable = device().create_buffer({"unwritable", 16, BufferUsage::Uniform, false});
  ASSERT_TRUE(buffer.has_value() && unwritable.has_value());
  const std::byte data[8]{};
  const struct {
    const char* name;
    Buffer target;
    std::uint64_t offset;
    std::size_t size;
  } cases[] = {
      {"unaligned offset", *buffer, 2, 4},
      {"unaligned size", *buffer, 0, 6},
      {"past the end", *buffer, 12, 8},
      {"without copy-dst", *unwritable, 0, 4},
  };
  for (const auto& c : cases) {
    device().push_error_scope(ErrorFilter::Validation);
    const auto written = queue().write_buffer(c.target, c.offset, std::span(data, c.size));
    const auto scope = device().pop_error_scope();
    EXPECT_FALSE(written.has_value()) << c.name;
    ASSERT_TRUE(scope.has_value()) << c.name;
    EXPECT_TRUE(scope->has_value()) << c.name;
    // A staged write is checked the same way when it is asked for.
    device().push_error_scope(ErrorFilter::Validation);
    const auto staged = queue().write_buffer_with(c.target, c.offset, c.size);
    const auto staged_scope = device().pop_error_scope();
    EXPECT_FALSE(staged.has_value()) << c.name;
    ASSERT_TRUE(staged_scope.has_value()) << c.name;
    EXPECT_TRUE(staged_scope->has_value()) << c.name;
  }
}

using StagedWrites = testing::GpuTest;

std::expected<CommandBuffer, GpuError> copy_of(const Device& device, const Buffer& from,
                                               const Buffer& to, std::uint64_t size) {
  CommandEncoder encoder = device.create_command_encoder("copy");
  encoder.copy_buffer_to_buffer(from, 0, to, 0, size);
  return encoder.finish();
}

TEST_F(StagedWrites, AreSeenFromTheirFinishOnAndNotBefore) {
  const BufferUsage usage = BufferUsage::CopyDst | BufferUsage::CopySrc;
  auto target = device().create_buffer({"staged", 8, usage, false});
  auto before = device().create_buffer({"before", 8, usage, false});
  auto after = device().create_buffer({"after", 8, usage, false});
  ASSERT_TRUE(target.has_value() && before.has_value() && after.has_value());
  auto early = copy_of(device(), *target, *before, 8);
  auto late = copy_of(device(), *target, *after, 8);
  ASSERT_TRUE(early.has_value() && late.has_value());

  auto staged = queue().write_buffer_with(*target, 0, 8);
  ASSERT_TRUE(staged.has_value());
  ASSERT_EQ(staged->bytes().size(), 8u);
  const std::uint32_t words[2] = {0xA1B2C3D4, 0x01020304};
  std::memcpy(staged->bytes().data(), words, sizeof words);
  // Submitted between the filling and the finish: it sees nothing of the write.
  ASSERT_TRUE(queue().submit(*early).has_value());
  ASSERT_TRUE(staged->finish().has_value());
  EXPECT_TRUE(staged->bytes().empty());
  ASSERT_TRUE(queue().submit(*late).has_value());
  ASSERT_TRUE(device().poll(PollType::Wait).has_value());
  EXPECT_EQ(testing::read_values<std::uint32_t>(device(), *before, 2),
            (std::vector<std::uint32_t>{0, 0}));
  EXPECT_EQ(testing::read_values<std::uint32_t>(device(), *after, 2),
            (std::vector<std::uint32_t>{words[0], words[1]}));
  // A second finish hands nothing over again.
  EXPECT_TRUE(staged->finish().has_value());
}

TEST_F(StagedWrites, ADroppedWriteWritesNothing) {
  auto target =
      device().create_buffer({"dropped", 4, BufferUsage::CopyDst | BufferUsage::CopySrc, false});
  ASSERT_TRUE(target.has_value());
  const std::uint32_t kept = 0x5EED5EED;
  ASSERT_TRUE(queue().write_buffer(*target, 0, bytes_of(kept)).has_value());
  {
    auto staged = queue().write_buffer_with(*target, 0, 4);
    ASSERT_TRUE(staged.has_value());
    std::memset(staged->bytes().data(), 0xFF, 4);
  }
  CommandEncoder encoder = device().create_command_encoder("nothing");
  ASSERT_TRUE(queue().submit(*encoder.finish()).has_value());
  ASSERT_TRUE(device().poll(PollType::Wait).has_value());
  EXPECT_EQ(testing::read_values<std::uint32_t>(device(), *target, 1)[0], kept);
}

TEST_F(StagedWrites, KeepTheirRoomWhileOpenAcrossFinishedSubmissions) {
  const BufferUsage usage = BufferUsage::CopyDst | BufferUsage::CopySrc;
  auto first = device().create_buffer({"first", 16, usage, false});
  auto second = device().create_buffer({"second", 16, usage, false});
  ASSERT_TRUE(first.has_value() && second.has_value());
  auto staged = queue().write_buffer_with(*first, 0, 16);
  ASSERT_TRUE(staged.has_value());
  // Everything submitted so far finishes while the write is still open; a later write must
  // not be given the open write's room.
  CommandEncoder encoder = device().create_command_encoder("nothing");
  ASSERT_TRUE(queue().submit(*encoder.finish()).has_value());
  ASSERT_TRUE(device().poll(PollType::Wait).has_value());
  const std::uint32_t plain[4] = {1, 2, 3, 4};
  ASSERT_TRUE(queue().write_buffer(*second, 0, std::as_bytes(std::span(plain))).has_value());
  const std::uint32_t open[4] = {9, 8, 7, 6};
  std::memcpy(staged->bytes().data(), open, sizeof open);
  ASSERT_TRUE(staged->finish().has_value());
  CommandEncoder later = device().create_command_encoder("later");
  ASSERT_TRUE(queue().submit(*later.finish()).has_value());
  ASSERT_TRUE(device().poll(PollType::Wait).has_value());
  EXPECT_EQ(testing::read_values<std::uint32_t>(device(), *first, 4),
            (std::vector<std::uint32_t>{9, 8, 7, 6}));
  EXPECT_EQ(testing::read_values<std::uint32_t>(device(), *second, 4),
            (std::vector<std::uint32_t>{1, 2, 3, 4}));
}

using Mapping = testing::GpuTest;

TEST_F(Mapping, TheCallbackRunsOnlyInsideAPoll) {
  auto buffer =
      device().create_buffer({"mapped", 16, BufferUsage::MapRead | BufferUsage::CopyDst, false});
  ASSERT_TRUE(buffer.has_value());
  const std::uint32_t value = 0xC0FFEE;
  ASSERT_TRUE(queue().write_buffer(*buffer, 4, bytes_of(value)).has_value());
  CommandEncoder encoder = device().create_command_encoder("nothing");
  auto commands = encoder.finish();
  ASSERT_TRUE(commands.has_value());
  ASSERT_TRUE(queue().submit(*commands).has_value());
  int calls = 0;
  buffer->map_async(MapMode::Read, 0, 16, [&](std::expected<void, GpuError> outcome) {
    EXPECT_TRUE(outcome.has_value());
    ++calls;
  });
  EXPECT_EQ(calls, 0);
  // A submission made meanwhile does not run it; the poll does.
  CommandEncoder later = device().create_command_encoder("later");
  ASSERT_TRUE(queue().submit(*later.finish()).has_value());
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(device().poll(PollType::Wait).has_value());
  ASSERT_EQ(calls, 1);
  const auto range = buffer->mapped_range(4, 4);
  ASSERT_TRUE(range.has_value());
  std::uint32_t read = 0;
  std::memcpy(&read, range->data(), 4);
  EXPECT_EQ(read, value);
  buffer->unmap();
  ASSERT_TRUE(device().poll(PollType::Wait).has_value());
  EXPECT_EQ(calls, 1);
}

TEST_F(Mapping, AnUnmapCancelsAPendingMapAndBadMapsAreRefused) {
  auto buffer =
      device().create_buffer({"mapped", 16, BufferUsage::MapRead | BufferUsage::CopyDst, false});
  auto unmappable = device().create_buffer({"unmappable", 16, BufferUsage::Storage, false});
  ASSERT_TRUE(buffer.has_value() && unmappable.has_value());
  std::vector<bool> outcomes;
  const auto record = [&](std::expected<void, GpuError> outcome) {
    outcomes.push_back(outcome.has_value());
  };
  buffer->map_async(MapMode::Read, 0, 0, record);
  buffer->unmap();
  device().push_error_scope(ErrorFilter::Validation);
  unmappable->map_async(MapMode::Read, 0, 0, record);
  buffer->map_async(MapMode::Write, 0, 0, record);
  const auto scope = device().pop_error_scope();
  ASSERT_TRUE(scope.has_value() && scope->has_value());
  EXPECT_TRUE(outcomes.empty());
  ASSERT_TRUE(device().poll(PollType::Wait).has_value());
  EXPECT_EQ(outcomes, (std::vector<bool>{false, false, false}));
}

// A kernel that keeps the GPU busy for a while: a chain of multiplications no compiler can
// shorten, its length given at run time.
constexpr const char* kBusyKernel = R"(#version 460
layout(local_size_x = 64) in;
layout(set = 0, binding = 0) uniform Steps { uint steps; };
layout(set = 0, binding = 1) buffer Out { uint values[]; };
void main() {
  uint x = gl_GlobalInvocationID.x;
  for (uint k = 0u; k < steps; ++k) x = x * 1664525u + 1013904223u;
  values[gl_GlobalInvocationID.x] = x;
}
)";

TEST_F(Mapping, APollThatDoesNotWaitReturnsWhileWorkRunsAndWorkDoneFollowsTheSubmission) {
  const std::uint32_t steps = 20'000'000;
  const Buffer uniform = testing::upload_values<std::uint32_t>(device(), BufferUsage::Uniform,
                                                               std::span(&steps, 1), "steps");
  auto out =
      device().create_buffer({"busy", 64 * 4, BufferUsage::Storage | BufferUsage::CopySrc, false});
  ASSERT_TRUE(out.has_value());
  BindGroupLayoutDescriptor layout_descriptor{"busy", {}};
  layout_descriptor.entries.push_back(
      {0, ShaderStage::Compute, BufferBindingLayout{BufferBindingType::Uniform}, {}});
  layout_descriptor.entries.push_back(
      {1, ShaderStage::Compute, BufferBindingLayout{BufferBindingType::Storage}, {}});
  auto layout = device().create_bind_group_layout(layout_descriptor);
  ASSERT_TRUE(layout.has_value());
  const BindGroupEntry entries[] = {{0, BufferBinding{uniform}}, {1, BufferBinding{*out}}};
  auto group = device().create_bind_group({"busy", *layout, entries});
  auto module = device().create_shader_module(
      {"busy", testing::compile_glsl(kBusyKernel, testing::Stage::Compute, "busy.comp")});
  auto pipeline_layout = device().create_pipeline_layout({"busy", {*layout}});
  ASSERT_TRUE(group.has_value() && module.has_value() && pipeline_layout.has_value());
  ComputePipelineDescriptor descriptor;
  descriptor.layout = *pipeline_layout;
  descriptor.module = *module;
  auto pipeline = device().create_compute_pipeline(descriptor);
  ASSERT_TRUE(pipeline.has_value());

  CommandEncoder encoder = device().create_command_encoder("busy");
  {
    ComputePassEncoder pass = encoder.begin_compute_pass();
    pass.set_pipeline(*pipeline);
    pass.set_bind_group(0, *group);
    pass.dispatch_workgroups(1);
  }
  auto commands = encoder.finish();
  ASSERT_TRUE(commands.has_value());
  ASSERT_TRUE(queue().submit(*commands).has_value());
  int done = 0;
  queue().on_submitted_work_done([&] { ++done; });
  const auto polled = device().poll(PollType::Poll);
  ASSERT_TRUE(polled.has_value());
  EXPECT_FALSE(polled->queue_empty);
  EXPECT_EQ(done, 0);
  const auto waited = device().poll(PollType::Wait);
  ASSERT_TRUE(waited.has_value());
  EXPECT_TRUE(waited->queue_empty);
  EXPECT_EQ(done, 1);
  const auto values = testing::read_values<std::uint32_t>(device(), *out, 64);
  for (std::uint32_t i = 0; i < 64; i += 21) {
    std::uint32_t x = i;
    for (std::uint32_t k = 0; k < steps; ++k) {
      x = x * 1664525u + 1013904223u;
    }
    EXPECT_EQ(values[i], x) << "invocation " << i;
  }
}

}  // namespace
}  // namespace ostrel::gpu
