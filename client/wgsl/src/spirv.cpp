// A small reader of what a SPIR-V module declares: names, struct member offsets, array
// strides, specialisation constants, descriptor bindings and entry points.

#include <ostrel/wgsl/spirv.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace ostrel::wgsl {

namespace {

constexpr std::uint32_t kMagic = 0x07230203;

enum Op : std::uint32_t {
  OpName = 5,
  OpMemberName = 6,
  OpEntryPoint = 15,
  OpExecutionMode = 16,
  OpCapability = 17,
  OpTypeStruct = 30,
  OpTypePointer = 32,
  OpSpecConstantTrue = 48,
  OpSpecConstantFalse = 49,
  OpSpecConstant = 50,
  OpVariable = 59,
  OpDecorate = 71,
  OpMemberDecorate = 72,
};

enum Decoration : std::uint32_t {
  SpecId = 1,
  ArrayStride = 6,
  Binding = 33,
  DescriptorSet = 34,
  Offset = 35,
};

constexpr std::uint32_t kLocalSize = 17;

std::string string_at(std::span<const std::uint32_t> operands) {
  const auto* bytes = reinterpret_cast<const char*>(operands.data());
  return std::string(bytes, strnlen(bytes, operands.size() * 4));
}

}  // namespace

const SpirvStruct* SpirvModule::struct_named(std::string_view name) const {
  for (const SpirvStruct& s : structs) {
    if (s.name == name) {
      return &s;
    }
  }
  return nullptr;
}

const SpirvStruct* SpirvModule::struct_with_id(std::uint32_t id) const {
  for (const SpirvStruct& s : structs) {
    if (s.id == id) {
      return &s;
    }
  }
  return nullptr;
}

const SpirvBinding* SpirvModule::binding_named(std::string_view name) const {
  for (const SpirvBinding& b : bindings) {
    if (b.name == name) {
      return &b;
    }
  }
  return nullptr;
}

std::optional<std::uint32_t> SpirvModule::array_stride(std::uint32_t type) const {
  for (const auto& [id, stride] : array_strides) {
    if (id == type) {
      return stride;
    }
  }
  return std::nullopt;
}

std::expected<SpirvModule, WgslError> reflect_spirv(std::string_view label,
                                                    std::span<const std::uint32_t> words) {
  auto refuse = [&](std::string detail) {
    return std::unexpected(
        WgslError{WgslError::Kind::InvalidSpirv, std::string(label), 0, 0, std::move(detail)});
  };
  if (words.size() < 5 || words[0] != kMagic) {
    return refuse("these words are not a SPIR-V module");
  }
  std::unordered_map<std::uint32_t, std::string> names;
  std::unordered_map<std::uint64_t, std::string> member_names;
  std::unordered_map<std::uint64_t, std::uint32_t> member_offsets;
  std::unordered_map<std::uint32_t, std::uint32_t> spec_ids;
  std::unordered_map<std::uint32_t, std::uint32_t> sets;
  std::unordered_map<std::uint32_t, std::uint32_t> binding_numbers;
  std::unordered_map<std::uint32_t, std::uint32_t> pointees;   // pointer type -> pointee
  std::unordered_map<std::uint32_t, std::uint32_t> entry_ids;  // function id -> entry index
  SpirvModule module;
  struct Variable {
    std::uint32_t id;
    std::uint32_t pointer;
  };
  std::vector<Variable> variables;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spec_values;  // id -> default bits
  std::size_t at = 5;
  while (at < words.size()) {
    const std::uint32_t count = words[at] >> 16;
    const std::uint32_t opcode = words[at] & 0xFFFF;
    if (count == 0 || at + count > words.size()) {
      return refuse(fmt::format("the instruction at word {} runs past the module's end", at));
    }
    const std::span<const std::uint32_t> ops = words.subspan(at + 1, count - 1);
    auto key = [](std::uint32_t a, std::uint32_t b) {
      return (static_cast<std::uint64_t>(a) << 32) | b;
    };
    switch (opcode) {
      case OpName:
        if (!ops.empty()) {
          names[ops[0]] = string_at(ops.subspan(1));
        }
        break;
      case OpMemberName:
        if (ops.size() >= 2) {
          member_names[key(ops[0], ops[1])] = string_at(ops.subspan(2));
        }
        break;
      case OpEntryPoint:
        if (ops.size() >= 3) {
          SpirvEntryPoint entry;
          entry.execution_model = ops[0];
          entry.name = string_at(ops.subspan(2));
          entry_ids[ops[1]] = static_cast<std::uint32_t>(module.entry_points.size());
          module.entry_points.push_back(std::move(entry));
        }
        break;
      case OpExecutionMode:
        if (ops.size() >= 5 && ops[1] == kLocalSize) {
          if (auto found = entry_ids.find(ops[0]); found != entry_ids.end()) {
            for (int d = 0; d < 3; ++d) {
              module.entry_points[found->second].local_size[d] = ops[2 + d];
            }
          }
        }
        break;
      case OpCapability:
        if (!ops.empty()) {
          module.capabilities.push_back(ops[0]);
        }
        break;
      case OpTypeStruct:
        if (!ops.empty()) {
          SpirvStruct s;
          s.id = ops[0];
          for (std::size_t m = 1; m < ops.size(); ++m) {
            SpirvMember member;
            member.type = ops[m];
            s.members.push_back(member);
          }
          module.structs.push_back(std::move(s));
        }
        break;
      case OpTypePointer:
        if (ops.size() >= 3) {
          pointees[ops[0]] = ops[2];
        }
        break;
      case OpSpecConstantTrue:
      case OpSpecConstantFalse:
        if (ops.size() >= 2) {
          spec_values.emplace_back(ops[1], opcode == OpSpecConstantTrue ? 1u : 0u);
        }
        break;
      case OpSpecConstant:
        if (ops.size() >= 3) {
          spec_values.emplace_back(ops[1], ops[2]);
        }
        break;
      case OpVariable:
        if (ops.size() >= 3) {
          variables.push_back(Variable{ops[1], ops[0]});
        }
        break;
      case OpDecorate:
        if (ops.size() >= 3) {
          switch (ops[1]) {
            case SpecId:
              spec_ids[ops[0]] = ops[2];
              break;
            case ArrayStride:
              module.array_strides.emplace_back(ops[0], ops[2]);
              break;
            case Binding:
              binding_numbers[ops[0]] = ops[2];
              break;
            case DescriptorSet:
              sets[ops[0]] = ops[2];
              break;
            default:
              break;
          }
        }
        break;
      case OpMemberDecorate:
        if (ops.size() >= 4 && ops[2] == Offset) {
          member_offsets[key(ops[0], ops[1])] = ops[3];
        }
        break;
      default:
        break;
    }
    at += count;
  }
  for (SpirvStruct& s : module.structs) {
    s.name = names[s.id];
    for (std::uint32_t m = 0; m < s.members.size(); ++m) {
      const std::uint64_t k = (static_cast<std::uint64_t>(s.id) << 32) | m;
      s.members[m].name = member_names[k];
      if (auto found = member_offsets.find(k); found != member_offsets.end()) {
        s.members[m].offset = found->second;
      }
    }
  }
  for (const auto& [id, bits] : spec_values) {
    if (auto found = spec_ids.find(id); found != spec_ids.end()) {
      module.spec_constants.push_back(SpirvSpecConstant{found->second, names[id], bits});
    }
  }
  for (const Variable& variable : variables) {
    const auto set = sets.find(variable.id);
    const auto binding = binding_numbers.find(variable.id);
    if (set != sets.end() && binding != binding_numbers.end()) {
      const std::uint32_t type = pointees[variable.pointer];
      std::string name = names[variable.id];
      if (name.empty()) {
        // A block declared without an instance: the translation names it for its variable.
        const std::string& block = names[type];
        for (const std::string_view prefix : {"wgsl_block_", "wgsl_address_"}) {
          if (block.starts_with(prefix)) {
            name = block.substr(prefix.size());
          }
        }
      }
      module.bindings.push_back(SpirvBinding{std::move(name), set->second, binding->second, type});
    }
  }
  return module;
}

}  // namespace ostrel::wgsl
