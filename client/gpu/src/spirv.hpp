#pragma once

// What the layer reads from a SPIR-V module: its entry points with the locations of their
// outputs, and its specialisation constants with their ids, names and types.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ostrel::gpu::detail {

enum class SpirvStage : std::uint8_t { Vertex, Fragment, Compute, Other };

struct SpirvEntryPoint {
  std::string name;
  SpirvStage stage = SpirvStage::Other;
  std::vector<std::uint32_t> output_locations;
};

struct SpirvConstant {
  std::uint32_t spec_id = 0;
  std::string name;
  enum class Type : std::uint8_t { Bool, Int32, Uint32, Float32, Int64, Uint64, Float64 };
  Type type = Type::Float32;
};

struct SpirvReflection {
  std::vector<SpirvEntryPoint> entry_points;
  std::vector<SpirvConstant> constants;
  const SpirvEntryPoint* entry(std::string_view name, SpirvStage stage) const;
};

// The module's reflection, or what is wrong with its words.
std::expected<SpirvReflection, std::string> reflect_spirv(std::span<const std::uint32_t> words);

}  // namespace ostrel::gpu::detail
