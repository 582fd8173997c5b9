// The unit kernels on the device: every result of every case, bit for bit, as the C++
// reference gives it.

#include "device.hpp"
#include "kernels.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <span>

namespace ostrel::wgsl {
namespace {

using DeviceUnits = gpu::testing::GpuTest;

std::string words_text(std::span<const std::uint32_t> words) {
  std::string text;
  for (const std::uint32_t word : words) {
    text += fmt::format("{}{:#010x}", text.empty() ? "" : " ", word);
  }
  return text;
}

TEST_F(DeviceUnits, EveryKernelGivesTheReferenceBitsForEveryCase) {
  const std::size_t messages = gpu::testing::validation_messages();
  for (const testing::UnitKernel& kernel : testing::unit_kernels()) {
    SCOPED_TRACE(kernel.name);
    const std::vector<std::uint32_t> expected = kernel.expected();
    const gpu::Buffer input = gpu::testing::upload_values<std::uint32_t>(
        device(), gpu::BufferUsage::Storage, kernel.inputs, kernel.name);
    const gpu::Buffer output = testing::output_buffer(device(), expected.size() * 4);
    testing::Group group;
    group.add_buffer(0, gpu::BufferBindingType::ReadOnlyStorage, input);
    group.add_buffer(1, gpu::BufferBindingType::Storage, output);
    testing::dispatch(device(), kernel.name, kernel.wgsl, group, {kernel.workgroups(), 1, 1});
    const auto got = gpu::testing::read_values<std::uint32_t>(device(), output, expected.size());
    std::uint32_t wrong = 0;
    for (std::uint32_t c = 0; c < kernel.case_count() && wrong < 8; ++c) {
      const auto want =
          std::span(expected).subspan(c * kernel.outputs_per_case, kernel.outputs_per_case);
      const auto have =
          std::span(got).subspan(c * kernel.outputs_per_case, kernel.outputs_per_case);
      if (!std::ranges::equal(want, have)) {
        ++wrong;
        ADD_FAILURE() << "case " << c << " of operands "
                      << words_text(
                             std::span(kernel.inputs)
                                 .subspan(c * kernel.inputs_per_case, kernel.inputs_per_case))
                      << ": the device gives " << words_text(have) << " where WGSL gives "
                      << words_text(want);
      }
    }
  }
  EXPECT_EQ(gpu::testing::validation_messages(), messages);
}

}  // namespace
}  // namespace ostrel::wgsl
