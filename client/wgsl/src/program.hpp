#pragma once

// A WGSL text after checking: the tree with the type and meaning of every expression, the
// module's structs, globals and functions, its entry points and overrides. The GLSL writer
// reads it and nothing else.

#include "ast.hpp"
#include "types.hpp"

#include <ostrel/wgsl/wgsl.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::wgsl::detail {

// What an identifier names.
enum class RefKind : std::uint8_t {
  None,
  Local,      // ref_index: the declaring statement
  Param,      // ref_index: the parameter's index in its function
  Global,     // ref_index: the global's index
  Fn,         // ref_index: the function's index
  Type,       // a type (in a constructor call or a template argument)
  Constant,   // a predeclared constant (RAY_FLAG_*): its value in `value`
  Enumerant,  // a template word: storage, read, rgba8unorm ...
};

enum class CallKind : std::uint8_t { None, Fn, Construct, Builtin, Bitcast };

enum class Builtin : std::uint8_t {
  None,
  // Numeric, component-wise.
  Abs,
  Acos,
  Acosh,
  Asin,
  Asinh,
  Atan,
  Atanh,
  Atan2,
  Ceil,
  Clamp,
  Cos,
  Cosh,
  Degrees,
  Exp,
  Exp2,
  Floor,
  Fma,
  Fract,
  InverseSqrt,
  Ldexp,
  Log,
  Log2,
  Max,
  Min,
  Mix,
  Pow,
  Radians,
  Round,
  Saturate,
  Sign,
  Sin,
  Sinh,
  Smoothstep,
  Sqrt,
  Step,
  Tan,
  Tanh,
  Trunc,
  // Vectors and matrices.
  Cross,
  Determinant,
  Distance,
  Dot,
  FaceForward,
  Length,
  Normalize,
  Reflect,
  Refract,
  Transpose,
  // Logical.
  All,
  Any,
  Select,
  // Bits.
  CountLeadingZeros,
  CountOneBits,
  CountTrailingZeros,
  ExtractBits,
  FirstLeadingBit,
  FirstTrailingBit,
  InsertBits,
  ReverseBits,
  // Packing.
  Pack4x8Snorm,
  Pack4x8Unorm,
  Pack2x16Snorm,
  Pack2x16Unorm,
  Pack2x16Float,
  Unpack4x8Snorm,
  Unpack4x8Unorm,
  Unpack2x16Snorm,
  Unpack2x16Unorm,
  Unpack2x16Float,
  // Derivatives.
  Dpdx,
  DpdxCoarse,
  DpdxFine,
  Dpdy,
  DpdyCoarse,
  DpdyFine,
  Fwidth,
  FwidthCoarse,
  FwidthFine,
  // Arrays.
  ArrayLength,
  // Textures.
  TextureSample,
  TextureSampleLevel,
  TextureSampleGrad,
  TextureSampleCompare,
  TextureSampleCompareLevel,
  TextureLoad,
  TextureStore,
  TextureDimensions,
  TextureNumLevels,
  TextureNumLayers,
  // Atomics.
  AtomicLoad,
  AtomicStore,
  AtomicAdd,
  AtomicSub,
  AtomicMax,
  AtomicMin,
  AtomicAnd,
  AtomicOr,
  AtomicXor,
  AtomicExchange,
  // Synchronisation.
  WorkgroupBarrier,
  StorageBarrier,
  // Ray queries.
  RayQueryInitialize,
  RayQueryProceed,
  RayQueryGetCandidateIntersection,
  RayQueryConfirmIntersection,
  RayQueryGetCommittedIntersection,
  RayQueryTerminate,
};

// The @builtin values an entry point reads or writes.
enum class BuiltinValue : std::uint8_t {
  Position,
  VertexIndex,
  InstanceIndex,
  FrontFacing,
  FragDepth,
  GlobalInvocationId,
  LocalInvocationId,
  WorkgroupId,
  LocalInvocationIndex,
  NumWorkgroups,
};

// A constant's value: a scalar or a vector, component by component. Integers of every kind
// are held in `i`, floats in `f` (an f32 already rounded to float), bools in `b`.
struct ConstScalar {
  std::int64_t i = 0;
  double f = 0;
  bool b = false;
  friend bool operator==(const ConstScalar&, const ConstScalar&) = default;
};

struct ConstValue {
  TypeId type = 0;
  std::vector<ConstScalar> parts;
};

struct ExprInfo {
  // The value's type; for a reference, the type of what it refers to.
  TypeId type = 0;
  bool reference = false;
  AddressSpace space = AddressSpace::Function;
  Access access = Access::Read;
  RefKind ref = RefKind::None;
  std::uint32_t ref_index = kNone;
  CallKind call = CallKind::None;
  Builtin builtin = Builtin::None;
  // Member access: a struct member's index, or the swizzle's components.
  std::uint32_t member = kNone;
  std::array<std::uint8_t, 4> swizzle{};
  std::uint8_t swizzle_count = 0;
  // Member or index through a pointer (WGSL's `p.x` for `(*p).x`).
  bool through_pointer = false;
  std::optional<ConstValue> value;
  // A constant expression (literals, consts and constructors of them), whether or not its
  // value is worked out here.
  bool constant = false;
  // Write `value` as a literal of `type` rather than the expression (an abstract
  // expression, worked out here with WGSL's precision).
  bool literal = false;
};

struct IoAttributes {
  bool has_location = false;
  std::uint32_t location = 0;
  bool has_builtin = false;
  BuiltinValue builtin = BuiltinValue::Position;
  bool flat = false;
  bool linear = false;
  bool invariant = false;
};

struct GlobalInfo {
  TypeId type = 0;
  AddressSpace space = AddressSpace::Private;
  Access access = Access::Read;
  bool has_binding = false;
  std::uint32_t group = 0;
  std::uint32_t binding = 0;
  std::optional<ConstValue> value;  // const and override defaults
  std::uint32_t override_index = kNone;
  // Module-scope consts and overrides its initialiser names.
  std::vector<std::uint32_t> deps;
  bool checked = false;
  bool checking = false;
};

struct FnInfo {
  std::vector<TypeId> params;
  std::vector<IoAttributes> param_io;
  TypeId result = 0;
  IoAttributes result_io;
  bool is_entry = false;
  Stage stage = Stage::Compute;
  std::uint32_t entry_index = kNone;
  // Functions, globals and module-scope consts the body names (directly).
  std::vector<std::uint32_t> calls;
  std::vector<std::uint32_t> globals;
  bool uses_discard = false;
  bool uses_fragment_builtins = false;  // derivatives and implicit-level sampling
  std::uint32_t fragment_builtin_offset = 0;
  bool uses_barrier = false;
  std::uint32_t barrier_offset = 0;
  std::uint32_t discard_offset = 0;
};

struct Program {
  Program() = default;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  // Hands the storage of its largest lists on to the next program read on this thread.
  ~Program();

  std::string label;
  std::string source;
  Tree tree;
  TypeTable types;
  std::vector<StructInfo> structs;
  std::vector<ExprInfo> exprs;
  std::vector<TypeId> stmt_types;  // the declared type of let, var and const statements
  std::vector<std::optional<ConstValue>> stmt_values;  // local consts
  std::vector<GlobalInfo> globals;
  std::vector<FnInfo> fns;
  std::vector<EntryPoint> entry_points;
  std::vector<std::uint32_t> entry_fns;
  std::vector<Override> overrides;
  std::vector<std::uint32_t> override_globals;
  bool binding_array_enabled = false;
  bool ray_query_enabled = false;
  std::uint32_t ray_desc = kNone;          // struct index of RayDesc
  std::uint32_t ray_intersection = kNone;  // struct index of RayIntersection
};

}  // namespace ostrel::wgsl::detail
