// Records on the device: kernels that read each member of the frame block and of a record
// with vec3 members, nested structs and arrays show the offsets WGSL gives them; and one
// override kernel built with its defaults and with two values of the pipeline's.

#include "device.hpp"
#include "frame_block.hpp"
#include "kernels.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace ostrel::wgsl {
namespace {

using DeviceLayouts = gpu::testing::GpuTest;

// `bytes` bytes holding frame_word(offset) at every 4-byte offset.
std::vector<std::uint32_t> offset_words(std::uint32_t bytes) {
  std::vector<std::uint32_t> words(bytes / 4);
  for (std::uint32_t i = 0; i < words.size(); ++i) {
    words[i] = testing::frame_word(i * 4);
  }
  return words;
}

TEST_F(DeviceLayouts, TheFrameBlockMembersSitAtTheirOffsets) {
  const std::size_t messages = gpu::testing::validation_messages();
  const std::vector<std::uint32_t> expected = testing::frame_offsets_expected();
  const gpu::Buffer frame = gpu::testing::upload_values<std::uint32_t>(
      device(), gpu::BufferUsage::Uniform, offset_words(testing::kFrameSize), "frame");
  const gpu::Buffer output = testing::output_buffer(device(), expected.size() * 4);
  testing::Group group;
  group.add_buffer(0, gpu::BufferBindingType::Uniform, frame);
  group.add_buffer(1, gpu::BufferBindingType::Storage, output);
  testing::dispatch(device(), "frame offsets", testing::frame_offsets_kernel(), group, {1, 1, 1});
  EXPECT_EQ(gpu::testing::read_values<std::uint32_t>(device(), output, expected.size()), expected);
  EXPECT_EQ(gpu::testing::validation_messages(), messages);
}

TEST_F(DeviceLayouts, RecordMembersSitAtWgslOffsetsInUniformAndStorageBuffers) {
  const std::size_t messages = gpu::testing::validation_messages();
  const std::vector<std::uint32_t> words = offset_words(testing::kRecordSize);
  const gpu::Buffer uniform = gpu::testing::upload_values<std::uint32_t>(
      device(), gpu::BufferUsage::Uniform, words, "uniform record");
  const gpu::Buffer storage = gpu::testing::upload_values<std::uint32_t>(
      device(), gpu::BufferUsage::Storage, words, "storage record");
  const gpu::Buffer output = testing::output_buffer(device(), 22 * 4);
  testing::Group group;
  group.add_buffer(0, gpu::BufferBindingType::Uniform, uniform);
  group.add_buffer(1, gpu::BufferBindingType::ReadOnlyStorage, storage);
  group.add_buffer(2, gpu::BufferBindingType::Storage, output);
  testing::dispatch(device(), "record offsets", testing::record_offsets_kernel(), group, {1, 1, 1});
  std::vector<std::uint32_t> expected;
  for (int copy = 0; copy < 2; ++copy) {
    for (const std::uint32_t offset : testing::kRecordOffsets) {
      expected.push_back(testing::frame_word(offset));
    }
  }
  expected.push_back(testing::frame_word(testing::kRecordEnd));
  expected.push_back(testing::frame_word(testing::kRecordEnd));
  EXPECT_EQ(gpu::testing::read_values<std::uint32_t>(device(), output, expected.size()), expected);
  EXPECT_EQ(gpu::testing::validation_messages(), messages);
}

TEST_F(DeviceLayouts, OneOverrideTextGivesTwoResultsForTwoValues) {
  const std::size_t messages = gpu::testing::validation_messages();
  constexpr std::uint32_t kCount = 256;
  struct Build {
    const char* name;
    std::vector<gpu::ConstantEntry> constants;
    float factor;
    float bias;
  };
  // By @id for the first override and by name for the second, whose id is its place.
  const Build builds[] = {
      {"defaults", {}, 2.0f, 0.5f},
      {"given", {{"0", 3.0}, {"bias", -1.0}}, 3.0f, -1.0f},
      {"by id", {{"1", 0.25}}, 2.0f, 0.25f},
  };
  for (const Build& build : builds) {
    SCOPED_TRACE(build.name);
    const gpu::Buffer output = testing::output_buffer(device(), kCount * 4);
    testing::Group group;
    group.add_buffer(0, gpu::BufferBindingType::Storage, output);
    testing::dispatch(device(), build.name, testing::override_kernel(), group, {kCount / 64, 1, 1},
                      build.constants);
    const auto got = gpu::testing::read_values<float>(device(), output, kCount);
    for (std::uint32_t i = 0; i < kCount; ++i) {
      ASSERT_EQ(got[i], testing::override_expected(i, build.factor, build.bias)) << "element " << i;
    }
  }
  EXPECT_EQ(gpu::testing::validation_messages(), messages);
}

TEST_F(DeviceLayouts, AStorageBufferReadByAddressKeepsInsideItsRange) {
  const std::size_t messages = gpu::testing::validation_messages();
  constexpr std::uint32_t kWords = 1000;
  constexpr std::uint32_t kRange = 600;  // words of the buffer the binding covers
  constexpr std::uint32_t kCount = 256;
  std::vector<std::uint32_t> words(kWords);
  for (std::uint32_t k = 0; k < kWords; ++k) {
    words[k] = k * 7 + 1;
  }
  const gpu::Buffer big =
      gpu::testing::upload_values<std::uint32_t>(device(), gpu::BufferUsage::Storage, words, "big");
  ASSERT_NE(big.device_address(), 0u);
  // The record the binding becomes: the address, the range in bytes, four bytes of padding.
  const std::uint64_t address = big.device_address();
  const std::uint32_t record[] = {static_cast<std::uint32_t>(address),
                                  static_cast<std::uint32_t>(address >> 32), kRange * 4, 0};
  const gpu::Buffer reference = gpu::testing::upload_values<std::uint32_t>(
      device(), gpu::BufferUsage::Uniform, record, "big's address");
  const gpu::Buffer output = testing::output_buffer(device(), kCount * 4);
  testing::Group group;
  group.add_buffer(0, gpu::BufferBindingType::Uniform, reference);
  group.add_buffer(1, gpu::BufferBindingType::Storage, output);
  TranslateOptions options;
  options.by_address.push_back({0, 0});
  testing::dispatch(device(), "by address",
                    "@group(0) @binding(0) var<storage, read> big: array<u32>;\n"
                    "@group(0) @binding(1) var<storage, read_write> output: array<u32>;\n"
                    "@compute @workgroup_size(64)\n"
                    "fn main(@builtin(global_invocation_id) id: vec3<u32>) {\n"
                    "  output[id.x] = big[id.x * 3u] + arrayLength(&big) * 10000u;\n"
                    "}\n",
                    group, {kCount / 64, 1, 1}, {}, options);
  const auto got = gpu::testing::read_values<std::uint32_t>(device(), output, kCount);
  for (std::uint32_t i = 0; i < kCount; ++i) {
    // An index past the range reads the range's last element.
    ASSERT_EQ(got[i], words[std::min(i * 3, kRange - 1)] + kRange * 10000) << "element " << i;
  }
  EXPECT_EQ(gpu::testing::validation_messages(), messages);
}

}  // namespace
}  // namespace ostrel::wgsl
