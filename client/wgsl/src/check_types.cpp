// Type expressions and attributes: what `array<vec3<f32>, 4>` or `@builtin(position)` mean,
// and which of WGSL's types this front end takes.

#include "check_context.hpp"

#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace ostrel::wgsl::detail {

namespace {

struct BuiltinValueName {
  std::string_view name;
  BuiltinValue value;
};

constexpr BuiltinValueName kBuiltinValues[] = {
    {"position", BuiltinValue::Position},
    {"vertex_index", BuiltinValue::VertexIndex},
    {"instance_index", BuiltinValue::InstanceIndex},
    {"front_facing", BuiltinValue::FrontFacing},
    {"frag_depth", BuiltinValue::FragDepth},
    {"global_invocation_id", BuiltinValue::GlobalInvocationId},
    {"local_invocation_id", BuiltinValue::LocalInvocationId},
    {"workgroup_id", BuiltinValue::WorkgroupId},
    {"local_invocation_index", BuiltinValue::LocalInvocationIndex},
    {"num_workgroups", BuiltinValue::NumWorkgroups},
};

constexpr std::string_view kOutsideTextures[] = {
    "texture_1d",
    "texture_cube",
    "texture_cube_array",
    "texture_multisampled_2d",
    "texture_depth_2d_array",
    "texture_depth_cube",
    "texture_depth_cube_array",
    "texture_depth_multisampled_2d",
    "texture_external",
    "texture_storage_1d",
    "texture_storage_2d_array",
};

// The element scalar and size of the vector and matrix shorthands (vec3f, mat4x4f).
struct Shorthand {
  std::uint32_t columns = 0;  // 0 for a vector
  std::uint32_t rows = 0;     // the vector's size, or the matrix's rows
  char scalar = 0;            // 'f', 'i', 'u' or 'h'; 0 when the name takes a template
};

std::optional<Shorthand> shorthand(std::string_view name) {
  Shorthand s;
  if (name.size() >= 4 && name.substr(0, 3) == "vec" && name[3] >= '2' && name[3] <= '4') {
    s.rows = static_cast<std::uint32_t>(name[3] - '0');
    if (name.size() == 4) {
      return s;
    }
    if (name.size() == 5 &&
        (name[4] == 'f' || name[4] == 'i' || name[4] == 'u' || name[4] == 'h')) {
      s.scalar = name[4];
      return s;
    }
    return std::nullopt;
  }
  if (name.size() >= 6 && name.substr(0, 3) == "mat" && name[3] >= '2' && name[3] <= '4' &&
      name[4] == 'x' && name[5] >= '2' && name[5] <= '4') {
    s.columns = static_cast<std::uint32_t>(name[3] - '0');
    s.rows = static_cast<std::uint32_t>(name[5] - '0');
    if (name.size() == 6) {
      return s;
    }
    if (name.size() == 7 && (name[6] == 'f' || name[6] == 'h')) {
      s.scalar = name[6];
      return s;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string_view builtin_value_name(BuiltinValue value) {
  for (const BuiltinValueName& entry : kBuiltinValues) {
    if (entry.value == value) {
      return entry.name;
    }
  }
  return "position";
}

Result<TypeId> Checker::resolve_type(ExprId id) {
  const Expr& e = program_.tree.exprs[id];
  if (e.kind != ExprKind::Ident) {
    return std::unexpected(fail(e.offset, WgslError::Kind::Syntax, "expected a type"));
  }
  const std::span<const ExprId> targs(program_.tree.lists.data() + e.list_begin, e.list_count);
  const std::string_view name = e.text;
  auto refuse_f16 = [&]() -> Result<TypeId> {
    return std::unexpected(fail(e.offset, WgslError::Kind::Unsupported,
                                "f16 is outside the WGSL this front end takes (house rule: no "
                                "f16)"));
  };
  auto arity = [&](std::size_t low, std::size_t high) -> Result<void> {
    if (targs.size() < low || targs.size() > high) {
      return std::unexpected(fail(e.offset, WgslError::Kind::Invalid,
                                  low == high ? fmt::format("{} takes {} template argument{}", name,
                                                            low, low == 1 ? "" : "s")
                                              : fmt::format("{} takes {} to {} template "
                                                            "arguments",
                                                            name, low, high)));
    }
    return {};
  };
  auto word = [&](std::size_t i) -> std::string_view {
    const Expr& arg = program_.tree.exprs[targs[i]];
    return arg.kind == ExprKind::Ident && arg.list_count == 0 ? arg.text : std::string_view{};
  };
  auto sampled_elem = [&](std::size_t i) -> Result<TypeId> {
    const TypeId elem = OSTREL_TRY(resolve_type(targs[i]));
    const TypeKind kind = types_[elem].kind;
    if (kind != TypeKind::F32 && kind != TypeKind::I32 && kind != TypeKind::U32) {
      return std::unexpected(fail(program_.tree.exprs[targs[i]].offset,
                                  WgslError::Kind::TypeMismatch,
                                  "a texture holds f32, i32 or u32 texels"));
    }
    return elem;
  };
  TypeId result = kNone;
  auto set = [&](TypeId type) -> Result<TypeId> {
    program_.exprs[id].type = type;
    program_.exprs[id].ref = RefKind::Type;
    return type;
  };
  if (const ScopeEntry* local = find_local(name); local != nullptr) {
    return std::unexpected(
        fail(e.offset, WgslError::Kind::TypeMismatch, fmt::format("{} is not a type", name)));
  }
  if (auto found = module_names_.find(name); found != module_names_.end()) {
    if (found->second.kind != DeclKind::Struct) {
      return std::unexpected(
          fail(e.offset, WgslError::Kind::TypeMismatch, fmt::format("{} is not a type", name)));
    }
    OSTREL_TRY_VOID(arity(0, 0));
    OSTREL_TRY_VOID(resolve_struct(found->second.index));
    return set(types_.struct_type(found->second.index));
  }
  if (program_.ray_query_enabled && (name == "RayDesc" || name == "RayIntersection")) {
    OSTREL_TRY_VOID(arity(0, 0));
    return set(
        types_.struct_type(name == "RayDesc" ? program_.ray_desc : program_.ray_intersection));
  }
  if (name == "bool" || name == "i32" || name == "u32" || name == "f32") {
    OSTREL_TRY_VOID(arity(0, 0));
    result = name == "bool"  ? types_.bool_type()
             : name == "i32" ? types_.i32()
             : name == "u32" ? types_.u32()
                             : types_.f32();
    return set(result);
  }
  if (name == "f16") {
    return refuse_f16();
  }
  if (const auto s = shorthand(name)) {
    TypeId scalar = kNone;
    if (s->scalar == 'h') {
      return refuse_f16();
    }
    if (s->scalar != 0) {
      OSTREL_TRY_VOID(arity(0, 0));
      scalar = s->scalar == 'f' ? types_.f32() : s->scalar == 'i' ? types_.i32() : types_.u32();
    } else {
      OSTREL_TRY_VOID(arity(1, 1));
      scalar = OSTREL_TRY(resolve_type(targs[0]));
    }
    if (s->columns == 0) {
      if (!types_.is_scalar(scalar) || types_.is_abstract(scalar)) {
        return std::unexpected(fail(e.offset, WgslError::Kind::TypeMismatch,
                                    "a vector holds bool, i32, u32 or f32 components"));
      }
      return set(types_.vector(scalar, s->rows));
    }
    if (scalar != types_.f32()) {
      return std::unexpected(
          fail(e.offset, WgslError::Kind::TypeMismatch, "a matrix holds f32 components"));
    }
    return set(types_.matrix(s->columns, s->rows));
  }
  if (name == "array") {
    OSTREL_TRY_VOID(arity(1, 2));
    const TypeId elem = OSTREL_TRY(resolve_type(targs[0]));
    const Type& t = types_[elem];
    if (t.kind == TypeKind::RuntimeArray || types_.is_handle(elem) || t.kind == TypeKind::Pointer ||
        t.kind == TypeKind::RayQuery || t.kind == TypeKind::Void ||
        (t.kind == TypeKind::Struct && contains_runtime_array(elem))) {
      return std::unexpected(fail(e.offset, WgslError::Kind::TypeMismatch,
                                  fmt::format("an array cannot hold {}", type_name(elem))));
    }
    if (targs.size() == 1) {
      return set(types_.runtime_array(elem));
    }
    const std::uint32_t count = OSTREL_TRY(const_u32(targs[1], "an array's size", false));
    return set(types_.array(elem, count));
  }
  if (name == "atomic") {
    OSTREL_TRY_VOID(arity(1, 1));
    const TypeId elem = OSTREL_TRY(resolve_type(targs[0]));
    if (elem != types_.i32() && elem != types_.u32()) {
      return std::unexpected(
          fail(e.offset, WgslError::Kind::TypeMismatch, "an atomic holds an i32 or a u32"));
    }
    Type type{TypeKind::Atomic};
    type.elem = elem;
    return set(types_.intern(type));
  }
  if (name == "ptr") {
    OSTREL_TRY_VOID(arity(2, 3));
    const std::string_view space_word = word(0);
    AddressSpace space = AddressSpace::Function;
    if (space_word == "function") {
      space = AddressSpace::Function;
    } else if (space_word == "private") {
      space = AddressSpace::Private;
    } else if (space_word == "workgroup") {
      space = AddressSpace::Workgroup;
    } else if (space_word == "uniform") {
      space = AddressSpace::Uniform;
    } else if (space_word == "storage") {
      space = AddressSpace::Storage;
    } else {
      return std::unexpected(fail(program_.tree.exprs[targs[0]].offset, WgslError::Kind::Invalid,
                                  "expected an address space"));
    }
    const TypeId elem = OSTREL_TRY(resolve_type(targs[1]));
    Access access = space == AddressSpace::Uniform || space == AddressSpace::Storage
                        ? Access::Read
                        : Access::ReadWrite;
    if (targs.size() == 3) {
      const std::string_view access_word = word(2);
      if (access_word == "read") {
        access = Access::Read;
      } else if (access_word == "read_write") {
        access = Access::ReadWrite;
      } else {
        return std::unexpected(fail(program_.tree.exprs[targs[2]].offset, WgslError::Kind::Invalid,
                                    "expected read or read_write"));
      }
    }
    return set(types_.pointer(elem, space, access));
  }
  if (name == "texture_2d" || name == "texture_2d_array" || name == "texture_3d") {
    OSTREL_TRY_VOID(arity(1, 1));
    Type type{TypeKind::Sampled};
    type.elem = OSTREL_TRY(sampled_elem(0));
    type.dim = name == "texture_2d"   ? TexDim::D2
               : name == "texture_3d" ? TexDim::D3
                                      : TexDim::D2Array;
    return set(types_.intern(type));
  }
  if (name == "texture_depth_2d") {
    OSTREL_TRY_VOID(arity(0, 0));
    return set(types_.intern(Type{TypeKind::Depth}));
  }
  if (name == "texture_storage_2d" || name == "texture_storage_3d") {
    OSTREL_TRY_VOID(arity(2, 2));
    Type type{TypeKind::Storage};
    type.dim = name == "texture_storage_2d" ? TexDim::D2 : TexDim::D3;
    const std::string_view format = word(0);
    if (format == "r32float") {
      type.format = TexelFormat::R32Float;
    } else if (format == "rgba8unorm") {
      type.format = TexelFormat::Rgba8Unorm;
    } else if (format == "rgba16float") {
      type.format = TexelFormat::Rgba16Float;
    } else {
      return std::unexpected(fail(program_.tree.exprs[targs[0]].offset,
                                  WgslError::Kind::Unsupported,
                                  "this front end writes storage textures of r32float, "
                                  "rgba8unorm and rgba16float only"));
    }
    if (word(1) != "write") {
      return std::unexpected(fail(program_.tree.exprs[targs[1]].offset,
                                  WgslError::Kind::Unsupported,
                                  "this front end takes write-only storage textures only"));
    }
    type.access = Access::Write;
    return set(types_.intern(type));
  }
  if (name == "sampler" || name == "sampler_comparison") {
    OSTREL_TRY_VOID(arity(0, 0));
    return set(
        types_.intern(Type{name == "sampler" ? TypeKind::Sampler : TypeKind::SamplerComparison}));
  }
  if (name == "binding_array") {
    if (!program_.binding_array_enabled) {
      return std::unexpected(fail(e.offset, WgslError::Kind::NeedsEnable,
                                  fmt::format("binding_array needs the line \"enable {};\" at "
                                              "the top of the text",
                                              kBindingArrayExtension)));
    }
    OSTREL_TRY_VOID(arity(2, 2));
    const TypeId elem = OSTREL_TRY(resolve_type(targs[0]));
    const Type& t = types_[elem];
    if (t.kind != TypeKind::Sampled || t.dim != TexDim::D2 || t.elem != types_.f32()) {
      return std::unexpected(fail(e.offset, WgslError::Kind::Unsupported,
                                  "this front end takes binding arrays of texture_2d<f32> only"));
    }
    Type type{TypeKind::BindingArray};
    type.elem = elem;
    type.count = OSTREL_TRY(const_u32(targs[1], "a binding array's size", false));
    return set(types_.intern(type));
  }
  if (name == "acceleration_structure" || name == "ray_query") {
    if (!program_.ray_query_enabled) {
      return std::unexpected(fail(e.offset, WgslError::Kind::NeedsEnable,
                                  fmt::format("{} needs the line \"enable {};\" at the top of "
                                              "the text",
                                              name, kRayQueryExtension)));
    }
    OSTREL_TRY_VOID(arity(0, 0));
    return set(types_.intern(
        Type{name == "ray_query" ? TypeKind::RayQuery : TypeKind::AccelerationStructure}));
  }
  if (std::find(std::begin(kOutsideTextures), std::end(kOutsideTextures), name) !=
      std::end(kOutsideTextures)) {
    return std::unexpected(fail(e.offset, WgslError::Kind::Unsupported,
                                fmt::format("{} is outside the WGSL this front end takes", name)));
  }
  if (name.starts_with("subgroup")) {
    return std::unexpected(fail(e.offset, WgslError::Kind::Unsupported,
                                "subgroups are outside the WGSL this front end takes (house "
                                "rule: no subgroups)"));
  }
  return std::unexpected(
      fail(e.offset, WgslError::Kind::NotDeclared, fmt::format("{} is not declared", name)));
}

Result<std::uint32_t> Checker::const_u32(ExprId id, std::string_view what, bool allow_zero) {
  OSTREL_TRY_VOID(expr(id));
  const ExprInfo& info = program_.exprs[id];
  const std::uint32_t offset = program_.tree.exprs[id].offset;
  if (!info.value || !types_.is_integer_scalar(info.type)) {
    const bool by_override = info.ref == RefKind::Global &&
                             program_.tree.globals[info.ref_index].kind == GlobalKind::Override;
    return std::unexpected(
        fail(offset, by_override ? WgslError::Kind::Unsupported : WgslError::Kind::Invalid,
             by_override ? fmt::format("{} given by an override is outside "
                                       "the WGSL this front end takes",
                                       what)
                         : fmt::format("{} must be a constant integer", what)));
  }
  const std::int64_t value = info.value->parts.front().i;
  if (value < (allow_zero ? 0 : 1) || value > 0xFFFFFFFF) {
    return std::unexpected(fail(offset, WgslError::Kind::Invalid,
                                fmt::format("{} must be {}, not {}", what,
                                            allow_zero ? "at least 0" : "at least 1", value)));
  }
  return static_cast<std::uint32_t>(value);
}

const Attribute* Checker::find_attribute(AttributeList list, std::string_view name) const {
  for (std::uint32_t i = 0; i < list.count; ++i) {
    const Attribute& attribute = program_.tree.attributes[list.begin + i];
    if (attribute.name == name) {
      return &attribute;
    }
  }
  return nullptr;
}

Result<void> Checker::check_attribute_names(AttributeList list,
                                            std::span<const std::string_view> allowed,
                                            std::string_view where) const {
  for (std::uint32_t i = 0; i < list.count; ++i) {
    const Attribute& attribute = program_.tree.attributes[list.begin + i];
    for (std::uint32_t k = 0; k < i; ++k) {
      if (program_.tree.attributes[list.begin + k].name == attribute.name) {
        return std::unexpected(fail(attribute.offset, WgslError::Kind::Invalid,
                                    fmt::format("@{} is given twice", attribute.name)));
      }
    }
    if (std::find(allowed.begin(), allowed.end(), attribute.name) != allowed.end()) {
      continue;
    }
    if (attribute.name == "align" || attribute.name == "size") {
      return std::unexpected(fail(attribute.offset, WgslError::Kind::Unsupported,
                                  fmt::format("@{} is outside the WGSL this front end takes: "
                                              "records keep their natural layout",
                                              attribute.name)));
    }
    if (attribute.name == "diagnostic") {
      return std::unexpected(fail(attribute.offset, WgslError::Kind::Unsupported,
                                  "@diagnostic is outside the WGSL this front end takes"));
    }
    return std::unexpected(fail(attribute.offset, WgslError::Kind::Invalid,
                                fmt::format("@{} does not belong on {}", attribute.name, where)));
  }
  return {};
}

Result<IoAttributes> Checker::io_attributes(AttributeList list, TypeId type, std::uint32_t offset) {
  static constexpr std::array<std::string_view, 4> kIo{"location", "builtin", "interpolate",
                                                       "invariant"};
  OSTREL_TRY_VOID(check_attribute_names(list, kIo, "this declaration"));
  IoAttributes io;
  const Tree& tree = program_.tree;
  auto word_of = [&](const Attribute& attribute, std::uint32_t i) -> std::string_view {
    const Expr& arg = tree.exprs[tree.lists[attribute.args_begin + i]];
    return arg.kind == ExprKind::Ident && arg.list_count == 0 ? arg.text : std::string_view{};
  };
  if (const Attribute* location = find_attribute(list, "location")) {
    if (location->args_count != 1) {
      return std::unexpected(
          fail(location->offset, WgslError::Kind::Invalid, "@location takes one number"));
    }
    io.has_location = true;
    io.location = OSTREL_TRY(const_u32(tree.lists[location->args_begin], "@location", true));
    const TypeId scalar = types_.scalar_of(type);
    if (!types_.is_numeric_scalar(scalar) || types_.width_of(type) == 0) {
      return std::unexpected(fail(offset, WgslError::Kind::TypeMismatch,
                                  fmt::format("a @location value is a numeric scalar or vector, "
                                              "not {}",
                                              type_name(type))));
    }
  }
  if (const Attribute* builtin = find_attribute(list, "builtin")) {
    const std::string_view name =
        builtin->args_count == 1 ? word_of(*builtin, 0) : std::string_view{};
    const auto* found = std::find_if(std::begin(kBuiltinValues), std::end(kBuiltinValues),
                                     [&](const BuiltinValueName& v) { return v.name == name; });
    if (found == std::end(kBuiltinValues)) {
      return std::unexpected(fail(builtin->offset, WgslError::Kind::Unsupported,
                                  name.empty() ? std::string("@builtin takes the name of a "
                                                             "built-in value")
                                               : fmt::format("@builtin({}) is outside the WGSL "
                                                             "this front end takes",
                                                             name)));
    }
    if (io.has_location) {
      return std::unexpected(fail(builtin->offset, WgslError::Kind::Invalid,
                                  "a value is either @builtin or @location, not both"));
    }
    io.has_builtin = true;
    io.builtin = found->value;
  }
  if (const Attribute* interpolate = find_attribute(list, "interpolate")) {
    if (!io.has_location) {
      return std::unexpected(fail(interpolate->offset, WgslError::Kind::Invalid,
                                  "@interpolate belongs on a @location value"));
    }
    const std::string_view kind =
        interpolate->args_count >= 1 ? word_of(*interpolate, 0) : std::string_view{};
    const std::string_view sampling =
        interpolate->args_count == 2 ? word_of(*interpolate, 1) : std::string_view{"center"};
    if (interpolate->args_count > 2 ||
        (kind != "flat" && kind != "linear" && kind != "perspective")) {
      return std::unexpected(fail(interpolate->offset, WgslError::Kind::Invalid,
                                  "@interpolate takes flat, linear or perspective"));
    }
    const bool sampling_ok = kind == "flat" ? (interpolate->args_count == 1 ||
                                               sampling == "first" || sampling == "either")
                                            : sampling == "center";
    if (!sampling_ok) {
      return std::unexpected(fail(interpolate->offset, WgslError::Kind::Unsupported,
                                  fmt::format("@interpolate({}, {}) is outside the WGSL this "
                                              "front end takes",
                                              kind, sampling)));
    }
    io.flat = kind == "flat";
    io.linear = kind == "linear";
    if (!io.flat && types_.is_integer_scalar(types_.scalar_of(type))) {
      return std::unexpected(fail(interpolate->offset, WgslError::Kind::Invalid,
                                  "an integer value is interpolated flat"));
    }
  }
  if (const Attribute* invariant = find_attribute(list, "invariant")) {
    if (!io.has_builtin || io.builtin != BuiltinValue::Position) {
      return std::unexpected(fail(invariant->offset, WgslError::Kind::Invalid,
                                  "@invariant belongs on @builtin(position)"));
    }
    io.invariant = true;
  }
  return io;
}

bool Checker::is_host_shareable(TypeId type) const {
  const Type& t = types_[type];
  switch (t.kind) {
    case TypeKind::I32:
    case TypeKind::U32:
    case TypeKind::F32:
    case TypeKind::Matrix:
    case TypeKind::Atomic:
      return true;
    case TypeKind::Vector:
      return types_[t.elem].kind != TypeKind::Bool;
    case TypeKind::Array:
    case TypeKind::RuntimeArray:
      return is_host_shareable(t.elem);
    case TypeKind::Struct:
      return program_.structs[t.index].host_shareable;
    default:
      return false;
  }
}

bool Checker::contains_atomic(TypeId type) const {
  const Type& t = types_[type];
  switch (t.kind) {
    case TypeKind::Atomic:
      return true;
    case TypeKind::Array:
    case TypeKind::RuntimeArray:
      return contains_atomic(t.elem);
    case TypeKind::Struct:
      return std::any_of(program_.structs[t.index].members.begin(),
                         program_.structs[t.index].members.end(),
                         [&](const StructMemberInfo& m) { return contains_atomic(m.type); });
    default:
      return false;
  }
}

bool Checker::contains_runtime_array(TypeId type) const {
  const Type& t = types_[type];
  if (t.kind == TypeKind::RuntimeArray) {
    return true;
  }
  if (t.kind == TypeKind::Struct) {
    const auto& members = program_.structs[t.index].members;
    return !members.empty() && contains_runtime_array(members.back().type);
  }
  return false;
}

}  // namespace ostrel::wgsl::detail
