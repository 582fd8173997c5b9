#pragma once

// The types of the subset, interned: each distinct type has one id, so that equal types
// compare as equal ids. With the byte layouts WGSL gives host-shareable types and the ones
// GLSL gives the same types in std140 and std430 blocks.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::wgsl::detail {

using TypeId = std::uint32_t;

enum class TypeKind : std::uint8_t {
  Void,
  Bool,
  I32,
  U32,
  F32,
  AbstractInt,
  AbstractFloat,
  Vector,        // elem, count
  Matrix,        // elem (f32), count = columns, rows
  Array,         // elem, count
  RuntimeArray,  // elem
  Struct,        // index
  Atomic,        // elem
  Pointer,       // elem (the store type), space, access
  Sampled,       // elem (f32, i32 or u32), dim
  Depth,         // 2D
  Storage,       // dim, format; write-only
  Sampler,
  SamplerComparison,
  BindingArray,  // elem, count
  AccelerationStructure,
  RayQuery,
};

enum class TexDim : std::uint8_t { D2, D2Array, D3 };
enum class TexelFormat : std::uint8_t { R32Float, Rgba8Unorm, Rgba16Float };
enum class AddressSpace : std::uint8_t { Function, Private, Workgroup, Uniform, Storage, Handle };
enum class Access : std::uint8_t { Read, Write, ReadWrite };

std::string_view space_name(AddressSpace space);
std::string_view access_name(Access access);
std::string_view format_name(TexelFormat format);

struct Type {
  TypeKind kind = TypeKind::Void;
  TypeId elem = 0;
  std::uint32_t count = 0;
  std::uint32_t rows = 0;
  std::uint32_t index = 0;
  TexDim dim = TexDim::D2;
  TexelFormat format = TexelFormat::R32Float;
  AddressSpace space = AddressSpace::Function;
  Access access = Access::Read;

  friend bool operator==(const Type&, const Type&) = default;
};

struct StructMemberInfo {
  std::string_view name;
  std::uint32_t offset_in_text = 0;
  TypeId type = 0;
  std::uint32_t offset = 0;  // WGSL's byte offset (host-shareable structs)
  // Entry-point interface attributes.
  bool has_location = false;
  std::uint32_t location = 0;
  bool has_builtin = false;
  std::uint8_t builtin = 0;
  bool flat = false;
  bool linear = false;
  bool invariant = false;
};

struct StructInfo {
  std::string_view name;
  std::uint32_t offset_in_text = 0;
  std::vector<StructMemberInfo> members;
  std::uint32_t align = 1;
  std::uint32_t size = 0;
  bool host_shareable = true;
  bool predeclared = false;  // RayDesc and RayIntersection
};

enum class BlockLayout : std::uint8_t { Std140, Std430 };

struct Layout {
  std::uint32_t align = 0;
  std::uint32_t size = 0;
};

// "i32", "abstract-float" and the other scalars' WGSL names.
std::string_view scalar_kind_name(TypeKind kind);

class TypeTable {
 public:
  TypeTable();

  TypeId intern(const Type& type);
  const Type& operator[](TypeId id) const { return types_[id]; }

  TypeId void_type() const { return void_; }
  TypeId bool_type() const { return bool_; }
  TypeId i32() const { return i32_; }
  TypeId u32() const { return u32_; }
  TypeId f32() const { return f32_; }
  TypeId abstract_int() const { return abstract_int_; }
  TypeId abstract_float() const { return abstract_float_; }

  TypeId vector(TypeId elem, std::uint32_t count);
  TypeId matrix(std::uint32_t columns, std::uint32_t rows);
  TypeId array(TypeId elem, std::uint32_t count);
  TypeId runtime_array(TypeId elem);
  TypeId pointer(TypeId elem, AddressSpace space, Access access);
  TypeId struct_type(std::uint32_t index);

  bool is_scalar(TypeId id) const;
  bool is_numeric_scalar(TypeId id) const;  // i32, u32, f32 or abstract
  bool is_integer_scalar(TypeId id) const;  // i32, u32 or abstract int
  bool is_float_scalar(TypeId id) const;    // f32 or abstract float
  bool is_abstract(TypeId id) const;        // abstract, or made of abstract scalars
  bool is_handle(TypeId id) const;          // textures, samplers, arrays of them, structures
  // The scalar of a scalar, vector or matrix; the type itself for anything else.
  TypeId scalar_of(TypeId id) const;
  // Vectors: the count; scalars 1; anything else 0.
  std::uint32_t width_of(TypeId id) const;
  // The same shape with another scalar: vec3<f32> with u32 is vec3<u32>.
  TypeId with_scalar(TypeId id, TypeId scalar);
  // Whether the type can be a value (no atomics, runtime arrays or handles in it).
  bool is_constructible(TypeId id, const std::vector<StructInfo>& structs) const;

  // WGSL's spelling, for messages.
  std::string name(TypeId id, const std::vector<StructInfo>& structs) const;

 private:
  // A deque, so that a reference to a type stays good while others are interned.
  std::deque<Type> types_;
  TypeId void_ = 0, bool_ = 0, i32_ = 0, u32_ = 0, f32_ = 0, abstract_int_ = 0, abstract_float_ = 0;
};

// WGSL's alignment and size of a host-shareable type (structs from `structs`, whose own
// layouts must be filled in already).
Layout wgsl_layout(const TypeTable& types, const std::vector<StructInfo>& structs, TypeId id);
// The array stride WGSL gives an element type.
std::uint32_t wgsl_stride(const TypeTable& types, const std::vector<StructInfo>& structs,
                          TypeId elem);

// GLSL's base alignment and size of the type as a member of a block of that layout.
Layout glsl_layout(const TypeTable& types, const std::vector<StructInfo>& structs, TypeId id,
                   BlockLayout layout);
std::uint32_t glsl_stride(const TypeTable& types, const std::vector<StructInfo>& structs,
                          TypeId elem, BlockLayout layout);
// GLSL's member offsets of a struct in a block of that layout.
std::vector<std::uint32_t> glsl_offsets(const TypeTable& types,
                                        const std::vector<StructInfo>& structs,
                                        std::uint32_t struct_index, BlockLayout layout);

std::uint32_t round_up(std::uint32_t align, std::uint32_t value);

}  // namespace ostrel::wgsl::detail
