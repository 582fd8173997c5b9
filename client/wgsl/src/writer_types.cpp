// GLSL's names of the program's declarations and types, literals and zero values.

#include "writer_context.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace ostrel::wgsl::detail {

std::string Writer::global_name(std::uint32_t global) const {
  return name_of(program_.tree.globals[global].name);
}

bool Writer::is_flattened(std::uint32_t global) const {
  const GlobalInfo& info = program_.globals[global];
  return (info.space == AddressSpace::Uniform || info.space == AddressSpace::Storage) &&
         types_[info.type].kind == TypeKind::Struct;
}

std::string Writer::global_text(std::uint32_t global) const {
  // A storage record read by its address whose type is not a structure sits inside the
  // referenced block under its own name.
  if (by_address(global) != nullptr && !is_flattened(global)) {
    return fmt::format("wgsl_ref{}.{}", global_name(global), global_name(global));
  }
  return global_name(global);
}

std::string Writer::struct_name(std::uint32_t index) {
  if (index >= struct_used_.size()) {
    struct_used_.resize(program_.structs.size(), 0);
  }
  struct_used_[index] = 1;
  return name_of(program_.structs[index].name);
}

std::string Writer::vector_of(TypeId scalar, std::uint32_t count) {
  const TypeKind kind = types_[scalar].kind;
  const char* prefix = kind == TypeKind::Bool                                   ? "bvec"
                       : kind == TypeKind::I32 || kind == TypeKind::AbstractInt ? "ivec"
                       : kind == TypeKind::U32                                  ? "uvec"
                                                                                : "vec";
  return fmt::format("{}{}", prefix, count);
}

std::string Writer::type(TypeId id) {
  const Type& t = types_[id];
  switch (t.kind) {
    case TypeKind::Void:
      return "void";
    case TypeKind::Bool:
      return "bool";
    case TypeKind::I32:
    case TypeKind::AbstractInt:
      return "int";
    case TypeKind::U32:
      return "uint";
    case TypeKind::F32:
    case TypeKind::AbstractFloat:
      return "float";
    case TypeKind::Vector:
      return vector_of(t.elem, t.count);
    case TypeKind::Matrix:
      return fmt::format("mat{}x{}", t.count, t.rows);
    case TypeKind::Array: {
      std::string dims;
      TypeId inner = id;
      while (types_[inner].kind == TypeKind::Array) {
        dims += fmt::format("[{}]", types_[inner].count);
        inner = types_[inner].elem;
      }
      return type(inner) + dims;
    }
    case TypeKind::RuntimeArray:
      return type(t.elem) + "[]";
    case TypeKind::Struct:
      return struct_name(t.index);
    case TypeKind::Atomic:
    case TypeKind::Pointer:
      return type(t.elem);
    case TypeKind::Sampled: {
      const TypeKind elem = types_[t.elem].kind;
      const char* prefix = elem == TypeKind::I32 ? "i" : elem == TypeKind::U32 ? "u" : "";
      const char* dim = t.dim == TexDim::D2   ? "texture2D"
                        : t.dim == TexDim::D3 ? "texture3D"
                                              : "texture2DArray";
      return fmt::format("{}{}", prefix, dim);
    }
    case TypeKind::Depth:
      return "texture2D";
    case TypeKind::Storage:
      return t.dim == TexDim::D3 ? "image3D" : "image2D";
    case TypeKind::Sampler:
      return "sampler";
    case TypeKind::SamplerComparison:
      return "samplerShadow";
    case TypeKind::BindingArray:
      return type(t.elem);
    case TypeKind::AccelerationStructure:
      return "accelerationStructureEXT";
    case TypeKind::RayQuery:
      return "rayQueryEXT";
  }
  return "void";
}

std::string Writer::declare(TypeId id, std::string_view name) {
  const Type& t = types_[id];
  if (t.kind == TypeKind::RuntimeArray) {
    return fmt::format("{} {}[]", type(t.elem), name);
  }
  return fmt::format("{} {}", type(id), name);
}

std::string Writer::scalar_literal(TypeId scalar, const ConstScalar& value) const {
  switch (types_[scalar].kind) {
    case TypeKind::Bool:
      return value.b ? "true" : "false";
    case TypeKind::I32:
    case TypeKind::AbstractInt:
      if (value.i == -2147483648LL) {
        return "(-2147483647 - 1)";
      }
      return value.i < 0 ? fmt::format("({})", value.i) : fmt::format("{}", value.i);
    case TypeKind::U32:
      return fmt::format("{}u", value.i);
    default: {
      // Seventeen digits give the float's value exactly as a double, so that the compiler's
      // reading (to a double, then to a float) lands on the same float.
      const double f = static_cast<double>(static_cast<float>(value.f));
      std::string text = fmt::format("{:.17g}", f);
      if (text.find_first_of(".en") == std::string::npos) {
        text += ".0";
      }
      return std::signbit(f) ? fmt::format("({})", text) : text;
    }
  }
}

std::string Writer::literal(const ConstValue& value) {
  const TypeId scalar = types_.scalar_of(value.type);
  if (value.parts.size() == 1 && types_[value.type].kind != TypeKind::Vector) {
    return scalar_literal(scalar, value.parts[0]);
  }
  const bool same = std::all_of(value.parts.begin(), value.parts.end(),
                                [&](const ConstScalar& s) { return s == value.parts[0]; });
  std::string out = vector_of(scalar, static_cast<std::uint32_t>(value.parts.size()));
  out += '(';
  for (std::size_t i = 0; i < (same ? 1 : value.parts.size()); ++i) {
    out += i == 0 ? "" : ", ";
    out += scalar_literal(scalar, value.parts[i]);
  }
  out += ')';
  return out;
}

std::string Writer::zero(TypeId id) {
  const Type& t = types_[id];
  switch (t.kind) {
    case TypeKind::Vector:
      return fmt::format("{}({})", vector_of(t.elem, t.count), scalar_literal(t.elem, {}));
    case TypeKind::Matrix:
      return fmt::format("mat{}x{}(0.0)", t.count, t.rows);
    case TypeKind::Atomic:
      return zero(t.elem);
    case TypeKind::Array: {
      if (t.count > 8) {
        return zero_helper(id) + "()";
      }
      std::string out = type(id) + "(";
      const std::string element = zero(t.elem);
      for (std::uint32_t i = 0; i < t.count; ++i) {
        out += i == 0 ? "" : ", ";
        out += element;
      }
      return out + ")";
    }
    case TypeKind::Struct: {
      std::string out = struct_name(t.index) + "(";
      const auto& members = program_.structs[t.index].members;
      for (std::size_t i = 0; i < members.size(); ++i) {
        out += i == 0 ? "" : ", ";
        out += zero(members[i].type);
      }
      return out + ")";
    }
    default:
      return scalar_literal(id, {});
  }
}

std::string Writer::zero_helper(TypeId id) {
  auto found = std::find(zero_types_.begin(), zero_types_.end(), id);
  const auto index = static_cast<std::size_t>(found - zero_types_.begin());
  const std::string name = fmt::format("wgsl_zero{}", index);
  if (found != zero_types_.end()) {
    return name;
  }
  zero_types_.push_back(id);
  const Type& t = types_[id];
  const std::string element = zero(t.elem);
  const std::string spelled = type(id);
  add_helper(
      fmt::format("{0} {1}() {{\n  {0} r;\n  for (uint i = 0u; i < {2}u; ++i) {{\n"
                  "    r[i] = {3};\n  }}\n  return r;\n}}\n",
                  spelled, name, t.count, element));
  return name;
}

bool Writer::needs_helper(const std::string& name) {
  return helper_names_.insert(name).second;
}

}  // namespace ostrel::wgsl::detail
