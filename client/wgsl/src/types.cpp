#include "types.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace ostrel::wgsl::detail {

std::string_view space_name(AddressSpace space) {
  switch (space) {
    case AddressSpace::Function:
      return "function";
    case AddressSpace::Private:
      return "private";
    case AddressSpace::Workgroup:
      return "workgroup";
    case AddressSpace::Uniform:
      return "uniform";
    case AddressSpace::Storage:
      return "storage";
    case AddressSpace::Handle:
      return "handle";
  }
  return "function";
}

std::string_view access_name(Access access) {
  switch (access) {
    case Access::Read:
      return "read";
    case Access::Write:
      return "write";
    case Access::ReadWrite:
      return "read_write";
  }
  return "read";
}

std::string_view format_name(TexelFormat format) {
  switch (format) {
    case TexelFormat::R32Float:
      return "r32float";
    case TexelFormat::Rgba8Unorm:
      return "rgba8unorm";
    case TexelFormat::Rgba16Float:
      return "rgba16float";
  }
  return "r32float";
}

std::uint32_t round_up(std::uint32_t align, std::uint32_t value) {
  return align == 0 ? value : (value + align - 1) / align * align;
}

TypeTable::TypeTable() {
  void_ = intern(Type{TypeKind::Void});
  bool_ = intern(Type{TypeKind::Bool});
  i32_ = intern(Type{TypeKind::I32});
  u32_ = intern(Type{TypeKind::U32});
  f32_ = intern(Type{TypeKind::F32});
  abstract_int_ = intern(Type{TypeKind::AbstractInt});
  abstract_float_ = intern(Type{TypeKind::AbstractFloat});
}

TypeId TypeTable::intern(const Type& type) {
  const auto found = std::find(types_.begin(), types_.end(), type);
  if (found != types_.end()) {
    return static_cast<TypeId>(found - types_.begin());
  }
  types_.push_back(type);
  return static_cast<TypeId>(types_.size() - 1);
}

TypeId TypeTable::vector(TypeId elem, std::uint32_t count) {
  Type type{TypeKind::Vector};
  type.elem = elem;
  type.count = count;
  return intern(type);
}

TypeId TypeTable::matrix(std::uint32_t columns, std::uint32_t rows) {
  Type type{TypeKind::Matrix};
  type.elem = f32_;
  type.count = columns;
  type.rows = rows;
  return intern(type);
}

TypeId TypeTable::array(TypeId elem, std::uint32_t count) {
  Type type{TypeKind::Array};
  type.elem = elem;
  type.count = count;
  return intern(type);
}

TypeId TypeTable::runtime_array(TypeId elem) {
  Type type{TypeKind::RuntimeArray};
  type.elem = elem;
  return intern(type);
}

TypeId TypeTable::pointer(TypeId elem, AddressSpace space, Access access) {
  Type type{TypeKind::Pointer};
  type.elem = elem;
  type.space = space;
  type.access = access;
  return intern(type);
}

TypeId TypeTable::struct_type(std::uint32_t index) {
  Type type{TypeKind::Struct};
  type.index = index;
  return intern(type);
}

bool TypeTable::is_scalar(TypeId id) const {
  switch (types_[id].kind) {
    case TypeKind::Bool:
    case TypeKind::I32:
    case TypeKind::U32:
    case TypeKind::F32:
    case TypeKind::AbstractInt:
    case TypeKind::AbstractFloat:
      return true;
    default:
      return false;
  }
}

bool TypeTable::is_numeric_scalar(TypeId id) const {
  return is_scalar(id) && types_[id].kind != TypeKind::Bool;
}

bool TypeTable::is_integer_scalar(TypeId id) const {
  const TypeKind kind = types_[id].kind;
  return kind == TypeKind::I32 || kind == TypeKind::U32 || kind == TypeKind::AbstractInt;
}

bool TypeTable::is_float_scalar(TypeId id) const {
  const TypeKind kind = types_[id].kind;
  return kind == TypeKind::F32 || kind == TypeKind::AbstractFloat;
}

bool TypeTable::is_abstract(TypeId id) const {
  const Type& type = types_[id];
  switch (type.kind) {
    case TypeKind::AbstractInt:
    case TypeKind::AbstractFloat:
      return true;
    case TypeKind::Vector:
    case TypeKind::Matrix:
    case TypeKind::Array:
      return is_abstract(type.elem);
    default:
      return false;
  }
}

bool TypeTable::is_handle(TypeId id) const {
  switch (types_[id].kind) {
    case TypeKind::Sampled:
    case TypeKind::Depth:
    case TypeKind::Storage:
    case TypeKind::Sampler:
    case TypeKind::SamplerComparison:
    case TypeKind::BindingArray:
    case TypeKind::AccelerationStructure:
      return true;
    default:
      return false;
  }
}

TypeId TypeTable::scalar_of(TypeId id) const {
  const Type& type = types_[id];
  if (type.kind == TypeKind::Vector || type.kind == TypeKind::Matrix) {
    return type.elem;
  }
  return id;
}

std::uint32_t TypeTable::width_of(TypeId id) const {
  if (types_[id].kind == TypeKind::Vector) {
    return types_[id].count;
  }
  return is_scalar(id) ? 1 : 0;
}

TypeId TypeTable::with_scalar(TypeId id, TypeId scalar) {
  const Type type = types_[id];
  switch (type.kind) {
    case TypeKind::Vector:
      return vector(scalar, type.count);
    case TypeKind::Matrix:
      return id;
    case TypeKind::Array:
      return array(with_scalar(type.elem, scalar), type.count);
    default:
      return scalar;
  }
}

bool TypeTable::is_constructible(TypeId id, const std::vector<StructInfo>& structs) const {
  const Type& type = types_[id];
  switch (type.kind) {
    case TypeKind::Bool:
    case TypeKind::I32:
    case TypeKind::U32:
    case TypeKind::F32:
    case TypeKind::AbstractInt:
    case TypeKind::AbstractFloat:
    case TypeKind::Vector:
    case TypeKind::Matrix:
      return true;
    case TypeKind::Array:
      return is_constructible(type.elem, structs);
    case TypeKind::Struct:
      return std::all_of(
          structs[type.index].members.begin(), structs[type.index].members.end(),
          [&](const StructMemberInfo& member) { return is_constructible(member.type, structs); });
    default:
      return false;
  }
}

std::string_view scalar_kind_name(TypeKind kind) {
  switch (kind) {
    case TypeKind::Bool:
      return "bool";
    case TypeKind::I32:
      return "i32";
    case TypeKind::U32:
      return "u32";
    case TypeKind::F32:
      return "f32";
    case TypeKind::AbstractInt:
      return "abstract-int";
    case TypeKind::AbstractFloat:
      return "abstract-float";
    default:
      return "no scalar";
  }
}

std::string TypeTable::name(TypeId id, const std::vector<StructInfo>& structs) const {
  const Type& type = types_[id];
  switch (type.kind) {
    case TypeKind::Void:
      return "no value";
    case TypeKind::Bool:
    case TypeKind::I32:
    case TypeKind::U32:
    case TypeKind::F32:
    case TypeKind::AbstractInt:
    case TypeKind::AbstractFloat:
      return std::string(scalar_kind_name(type.kind));
    case TypeKind::Vector:
      return fmt::format("vec{}<{}>", type.count, name(type.elem, structs));
    case TypeKind::Matrix:
      return fmt::format("mat{}x{}<{}>", type.count, type.rows, name(type.elem, structs));
    case TypeKind::Array:
      return fmt::format("array<{}, {}>", name(type.elem, structs), type.count);
    case TypeKind::RuntimeArray:
      return fmt::format("array<{}>", name(type.elem, structs));
    case TypeKind::Struct:
      return std::string(structs[type.index].name);
    case TypeKind::Atomic:
      return fmt::format("atomic<{}>", name(type.elem, structs));
    case TypeKind::Pointer:
      return fmt::format("ptr<{}, {}>", space_name(type.space), name(type.elem, structs));
    case TypeKind::Sampled: {
      const char* dim = type.dim == TexDim::D2        ? "texture_2d"
                        : type.dim == TexDim::D2Array ? "texture_2d_array"
                                                      : "texture_3d";
      return fmt::format("{}<{}>", dim, name(type.elem, structs));
    }
    case TypeKind::Depth:
      return "texture_depth_2d";
    case TypeKind::Storage:
      return fmt::format("{}<{}, write>",
                         type.dim == TexDim::D3 ? "texture_storage_3d" : "texture_storage_2d",
                         format_name(type.format));
    case TypeKind::Sampler:
      return "sampler";
    case TypeKind::SamplerComparison:
      return "sampler_comparison";
    case TypeKind::BindingArray:
      return fmt::format("binding_array<{}, {}>", name(type.elem, structs), type.count);
    case TypeKind::AccelerationStructure:
      return "acceleration_structure";
    case TypeKind::RayQuery:
      return "ray_query";
  }
  return "?";
}

Layout wgsl_layout(const TypeTable& types, const std::vector<StructInfo>& structs, TypeId id) {
  const Type& type = types[id];
  switch (type.kind) {
    case TypeKind::I32:
    case TypeKind::U32:
    case TypeKind::F32:
    case TypeKind::Atomic:
      return Layout{4, 4};
    case TypeKind::Vector:
      return Layout{type.count == 2 ? 8u : 16u, 4 * type.count};
    case TypeKind::Matrix: {
      const std::uint32_t align = type.rows == 2 ? 8u : 16u;
      return Layout{align, type.count * round_up(align, 4 * type.rows)};
    }
    case TypeKind::Array: {
      const Layout elem = wgsl_layout(types, structs, type.elem);
      return Layout{elem.align, type.count * round_up(elem.align, elem.size)};
    }
    case TypeKind::RuntimeArray: {
      const Layout elem = wgsl_layout(types, structs, type.elem);
      return Layout{elem.align, round_up(elem.align, elem.size)};
    }
    case TypeKind::Struct:
      return Layout{structs[type.index].align, structs[type.index].size};
    default:
      return Layout{4, 4};
  }
}

std::uint32_t wgsl_stride(const TypeTable& types, const std::vector<StructInfo>& structs,
                          TypeId elem) {
  const Layout layout = wgsl_layout(types, structs, elem);
  return round_up(layout.align, layout.size);
}

Layout glsl_layout(const TypeTable& types, const std::vector<StructInfo>& structs, TypeId id,
                   BlockLayout layout) {
  const Type& type = types[id];
  const bool std140 = layout == BlockLayout::Std140;
  switch (type.kind) {
    case TypeKind::I32:
    case TypeKind::U32:
    case TypeKind::F32:
    case TypeKind::Atomic:
      return Layout{4, 4};
    case TypeKind::Vector:
      return Layout{type.count == 2 ? 8u : 16u, 4 * type.count};
    case TypeKind::Matrix: {
      // Column-major: an array of `columns` column vectors.
      const std::uint32_t column_align = type.rows == 2 ? 8u : 16u;
      const std::uint32_t align = std140 ? 16u : column_align;
      return Layout{align, type.count * round_up(align, 4 * type.rows)};
    }
    case TypeKind::Array:
    case TypeKind::RuntimeArray: {
      const std::uint32_t stride = glsl_stride(types, structs, type.elem, layout);
      Layout elem = glsl_layout(types, structs, type.elem, layout);
      const std::uint32_t align = std140 ? round_up(16, elem.align) : elem.align;
      return Layout{align, type.kind == TypeKind::Array ? type.count * stride : stride};
    }
    case TypeKind::Struct: {
      const StructInfo& info = structs[type.index];
      std::uint32_t align = 1;
      std::uint32_t end = 0;
      for (const StructMemberInfo& member : info.members) {
        const Layout m = glsl_layout(types, structs, member.type, layout);
        align = std::max(align, m.align);
        end = round_up(m.align, end) + m.size;
      }
      if (std140) {
        align = round_up(16, align);
      }
      return Layout{align, round_up(align, end)};
    }
    default:
      return Layout{4, 4};
  }
}

std::uint32_t glsl_stride(const TypeTable& types, const std::vector<StructInfo>& structs,
                          TypeId elem, BlockLayout layout) {
  const Layout e = glsl_layout(types, structs, elem, layout);
  const std::uint32_t align = layout == BlockLayout::Std140 ? round_up(16, e.align) : e.align;
  return round_up(align, e.size);
}

std::vector<std::uint32_t> glsl_offsets(const TypeTable& types,
                                        const std::vector<StructInfo>& structs,
                                        std::uint32_t struct_index, BlockLayout layout) {
  std::vector<std::uint32_t> offsets;
  std::uint32_t end = 0;
  for (const StructMemberInfo& member : structs[struct_index].members) {
    const Layout m = glsl_layout(types, structs, member.type, layout);
    const std::uint32_t offset = round_up(m.align, end);
    offsets.push_back(offset);
    end = offset + m.size;
  }
  return offsets;
}

}  // namespace ostrel::wgsl::detail
