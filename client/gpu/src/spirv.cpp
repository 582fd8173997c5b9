#include "spirv.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace ostrel::gpu::detail {

namespace {

constexpr std::uint32_t kMagic = 0x07230203;
constexpr std::uint32_t kOpName = 5;
constexpr std::uint32_t kOpEntryPoint = 15;
constexpr std::uint32_t kOpTypeBool = 20;
constexpr std::uint32_t kOpTypeInt = 21;
constexpr std::uint32_t kOpTypeFloat = 22;
constexpr std::uint32_t kOpSpecConstantTrue = 48;
constexpr std::uint32_t kOpSpecConstantFalse = 49;
constexpr std::uint32_t kOpSpecConstant = 50;
constexpr std::uint32_t kOpVariable = 59;
constexpr std::uint32_t kOpDecorate = 71;
constexpr std::uint32_t kDecorationSpecId = 1;
constexpr std::uint32_t kDecorationLocation = 30;
constexpr std::uint32_t kStorageOutput = 3;
constexpr std::uint32_t kModelVertex = 0;
constexpr std::uint32_t kModelFragment = 4;
constexpr std::uint32_t kModelCompute = 5;

// A literal string of the words, NUL-terminated inside them; how many words it took.
std::pair<std::string, std::size_t> literal(std::span<const std::uint32_t> words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    for (int byte = 0; byte < 4; ++byte) {
      const char c = static_cast<char>((words[i] >> (8 * byte)) & 0xFF);
      if (c == '\0') {
        return {text, i + 1};
      }
      text.push_back(c);
    }
  }
  return {text, words.size()};
}

}  // namespace

const SpirvEntryPoint* SpirvReflection::entry(std::string_view name, SpirvStage stage) const {
  for (const auto& point : entry_points) {
    if (point.name == name && point.stage == stage) {
      return &point;
    }
  }
  return nullptr;
}

std::expected<SpirvReflection, std::string> reflect_spirv(std::span<const std::uint32_t> words) {
  if (words.size() < 5) {
    return std::unexpected(fmt::format("{} words are too few for a SPIR-V module", words.size()));
  }
  if (words[0] != kMagic) {
    return std::unexpected(
        fmt::format("the first word is {:#010x}, not SPIR-V's magic number", words[0]));
  }
  struct Entry {
    std::string name;
    SpirvStage stage;
    std::vector<std::uint32_t> interface;
  };
  std::vector<Entry> entries;
  std::map<std::uint32_t, std::string> names;
  std::map<std::uint32_t, std::uint32_t> locations;
  std::map<std::uint32_t, std::uint32_t> spec_ids;
  std::map<std::uint32_t, SpirvConstant::Type> types;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spec_constants;  // id, type id
  std::vector<std::uint32_t> outputs;

  std::size_t at = 5;
  while (at < words.size()) {
    const std::uint32_t count = words[at] >> 16;
    const std::uint32_t opcode = words[at] & 0xFFFF;
    if (count == 0 || at + count > words.size()) {
      return std::unexpected(
          fmt::format("the instruction at word {} runs past the module's end", at));
    }
    const auto operands = words.subspan(at + 1, count - 1);
    switch (opcode) {
      case kOpName:
        if (!operands.empty()) {
          names[operands[0]] = literal(operands.subspan(1)).first;
        }
        break;
      case kOpEntryPoint:
        if (operands.size() >= 3) {
          Entry entry;
          switch (operands[0]) {
            case kModelVertex:
              entry.stage = SpirvStage::Vertex;
              break;
            case kModelFragment:
              entry.stage = SpirvStage::Fragment;
              break;
            case kModelCompute:
              entry.stage = SpirvStage::Compute;
              break;
            default:
              entry.stage = SpirvStage::Other;
          }
          const auto [text, used] = literal(operands.subspan(2));
          entry.name = text;
          for (std::size_t i = 2 + used; i < operands.size(); ++i) {
            entry.interface.push_back(operands[i]);
          }
          entries.push_back(std::move(entry));
        }
        break;
      case kOpTypeBool:
        if (operands.size() >= 1) {
          types[operands[0]] = SpirvConstant::Type::Bool;
        }
        break;
      case kOpTypeInt:
        if (operands.size() >= 3) {
          const bool wide = operands[1] == 64;
          const bool is_signed = operands[2] != 0;
          types[operands[0]] =
              wide ? (is_signed ? SpirvConstant::Type::Int64 : SpirvConstant::Type::Uint64)
                   : (is_signed ? SpirvConstant::Type::Int32 : SpirvConstant::Type::Uint32);
        }
        break;
      case kOpTypeFloat:
        if (operands.size() >= 2) {
          types[operands[0]] =
              operands[1] == 64 ? SpirvConstant::Type::Float64 : SpirvConstant::Type::Float32;
        }
        break;
      case kOpSpecConstantTrue:
      case kOpSpecConstantFalse:
      case kOpSpecConstant:
        if (operands.size() >= 2) {
          spec_constants.emplace_back(operands[1], operands[0]);
        }
        break;
      case kOpVariable:
        if (operands.size() >= 3 && operands[2] == kStorageOutput) {
          outputs.push_back(operands[1]);
        }
        break;
      case kOpDecorate:
        if (operands.size() >= 3 && operands[1] == kDecorationLocation) {
          locations[operands[0]] = operands[2];
        } else if (operands.size() >= 3 && operands[1] == kDecorationSpecId) {
          spec_ids[operands[0]] = operands[2];
        }
        break;
      default:
        break;
    }
    at += count;
  }

  SpirvReflection reflection;
  for (auto& entry : entries) {
    SpirvEntryPoint point{std::move(entry.name), entry.stage, {}};
    for (const std::uint32_t id : entry.interface) {
      const auto location = locations.find(id);
      if (location != locations.end() &&
          std::find(outputs.begin(), outputs.end(), id) != outputs.end()) {
        point.output_locations.push_back(location->second);
      }
    }
    std::sort(point.output_locations.begin(), point.output_locations.end());
    reflection.entry_points.push_back(std::move(point));
  }
  for (const auto& [id, type_id] : spec_constants) {
    const auto spec = spec_ids.find(id);
    const auto type = types.find(type_id);
    if (spec == spec_ids.end() || type == types.end()) {
      continue;
    }
    const auto name = names.find(id);
    reflection.constants.push_back(
        {spec->second, name == names.end() ? std::string() : name->second, type->second});
  }
  return reflection;
}

}  // namespace ostrel::gpu::detail
