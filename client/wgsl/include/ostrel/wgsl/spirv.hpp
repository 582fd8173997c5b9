#pragma once

// SPIR-V modules after compilation: the validator of SPIRV-Tools for Vulkan 1.2, and a small
// reader of what a module declares (struct member offsets, array strides, specialisation
// constants, descriptor bindings, entry points), enough to check a translation against the
// WGSL it came from.

#include <ostrel/wgsl/error.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::wgsl {

// spvValidate for Vulkan 1.2; its diagnostic names the label.
std::expected<void, WgslError> validate_spirv(std::string_view label,
                                              std::span<const std::uint32_t> words);

struct SpirvMember {
  std::string name;
  std::optional<std::uint32_t> offset;
  // The member's type id, to follow into `SpirvModule::structs` or `array_strides`.
  std::uint32_t type = 0;
};

struct SpirvStruct {
  std::uint32_t id = 0;
  std::string name;
  std::vector<SpirvMember> members;
};

struct SpirvSpecConstant {
  std::uint32_t spec_id = 0;
  std::string name;
  // The default's 32-bit pattern (a bool as 0 or 1).
  std::uint32_t default_bits = 0;
};

struct SpirvBinding {
  // The variable's debug name; for a translated WGSL variable, its WGSL name.
  std::string name;
  std::uint32_t set = 0;
  std::uint32_t binding = 0;
  // The type the variable holds (a block's struct, an image, an array of them ...).
  std::uint32_t type = 0;
};

struct SpirvEntryPoint {
  std::string name;
  std::uint32_t execution_model = 0;  // 0 vertex, 4 fragment, 5 compute
  std::optional<std::uint32_t> local_size[3];
};

struct SpirvModule {
  std::vector<SpirvStruct> structs;
  // Array type id and its stride, for arrays that carry one.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> array_strides;
  std::vector<SpirvSpecConstant> spec_constants;
  std::vector<SpirvBinding> bindings;
  std::vector<SpirvEntryPoint> entry_points;
  std::vector<std::uint32_t> capabilities;

  const SpirvStruct* struct_named(std::string_view name) const;
  const SpirvStruct* struct_with_id(std::uint32_t id) const;
  const SpirvBinding* binding_named(std::string_view name) const;
  std::optional<std::uint32_t> array_stride(std::uint32_t type) const;
};

// Reads the declarations of a module; an error when the words are not a SPIR-V module.
std::expected<SpirvModule, WgslError> reflect_spirv(std::string_view label,
                                                    std::span<const std::uint32_t> words);

}  // namespace ostrel::wgsl
