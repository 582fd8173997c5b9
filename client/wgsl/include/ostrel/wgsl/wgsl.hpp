#pragma once

// The project's WGSL front end: a shader text in the subset of WGSL the renderer's texts use,
// read and type-checked, written as one Vulkan GLSL 4.60 text per entry point with WGSL's own
// arithmetic, and compiled to SPIR-V for Vulkan 1.2 with libshaderc.
//
//   auto code = OSTREL_TRY(wgsl::compile("ripple steps", text));
//   const wgsl::EntryCode* step = code.entry("step");   // SPIR-V words, stage, workgroup size
//
// What the subset takes, and the house rules that keep it small (explicit types on module-scope
// `let` and `var`, no `continuing` blocks, no `f16`, no subgroups, no push constants), is in the
// README's shader section. A construct outside it is refused with a sentence naming it.
//
// Threads: a Module is immutable and may be translated from any thread at once. A Compiler
// serves one thread at a time; `thread_compiler` gives each thread its own, which is how the
// pipeline jobs compile on several threads at once.

#include <ostrel/wgsl/error.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::wgsl {

// The project's names for the two extensions a text enables with a line at its top; the
// builders of shared texts write exactly one such line each. They are stripped before
// translation and gate the types they allow.
inline constexpr std::string_view kBindingArrayExtension = "ostrel_binding_array";
inline constexpr std::string_view kRayQueryExtension = "ostrel_ray_query";
inline constexpr std::string_view kBindingArrayEnable = "enable ostrel_binding_array;";
inline constexpr std::string_view kRayQueryEnable = "enable ostrel_ray_query;";

enum class Stage : std::uint8_t { Vertex, Fragment, Compute };

std::string_view stage_name(Stage stage);

enum class ScalarType : std::uint8_t { Bool, I32, U32, F32 };

// A pipeline-overridable constant: a specialisation constant of every entry point that reads
// it, with its @id, or else the lowest id no @id takes, in declaration order.
struct Override {
  std::string name;
  std::uint32_t id = 0;
  ScalarType type = ScalarType::F32;
  // The default's 32-bit pattern as the specialisation data holds it (a bool as 0 or 1);
  // none when the text gives no default, so that the pipeline must.
  std::optional<std::uint32_t> default_bits;

  friend bool operator==(const Override&, const Override&) = default;
};

// The 32-bit pattern a pipeline constant's value gives the override, converted as WebGPU
// converts it: a bool is true for any value but 0; an integer must be a whole number in its
// range; an f32 is the value rounded, and must be finite. An error names the override.
std::expected<std::uint32_t, WgslError> override_bits(std::string_view label,
                                                      const Override& constant, double value);

struct EntryPoint {
  std::string name;
  Stage stage = Stage::Compute;
  // Compute only; 1 in each dimension for the other stages. A size given by an override is
  // its default (the override's id is in `workgroup_size_override`).
  std::array<std::uint32_t, 3> workgroup_size{1, 1, 1};
  std::array<std::optional<std::uint32_t>, 3> workgroup_size_override;

  friend bool operator==(const EntryPoint&, const EntryPoint&) = default;
};

// A storage buffer read through its device address rather than a descriptor, for buffers
// larger than the device's largest storage range. The binding becomes a uniform buffer of one
// 16-byte record that the GPU layer writes: the buffer's 64-bit device address, then the bound
// range in bytes as a u32, then four bytes of padding.
struct BufferByAddress {
  std::uint32_t group = 0;
  std::uint32_t binding = 0;
  friend bool operator==(const BufferByAddress&, const BufferByAddress&) = default;
};

struct TranslateOptions {
  std::vector<BufferByAddress> by_address;
};

// One entry point written as Vulkan GLSL 4.60, with only the declarations it reaches.
struct Translation {
  std::string entry_point;
  Stage stage = Stage::Compute;
  std::string glsl;
};

namespace detail {
struct Program;
}

// A WGSL text read and checked. Copies share the checked program.
class Module {
 public:
  // Reads and checks the whole text; the label names the shader in every error.
  static std::expected<Module, WgslError> read(std::string_view label, std::string_view source);

  const std::string& label() const;
  std::span<const EntryPoint> entry_points() const;
  const EntryPoint* entry_point(std::string_view name) const;
  std::span<const Override> overrides() const;

  std::expected<Translation, WgslError> translate(std::string_view entry_point,
                                                  const TranslateOptions& options = {}) const;

 private:
  explicit Module(std::shared_ptr<const detail::Program> program);
  std::shared_ptr<const detail::Program> program_;
};

// libshaderc's compiler, set for Vulkan 1.2 and SPIR-V 1.5. Not for two threads at once.
class Compiler {
 public:
  Compiler();
  ~Compiler();
  Compiler(Compiler&&) noexcept;
  Compiler& operator=(Compiler&&) noexcept;
  Compiler(const Compiler&) = delete;
  Compiler& operator=(const Compiler&) = delete;

  // The SPIR-V of a translated entry point; its SPIR-V entry point carries the WGSL name.
  std::expected<std::vector<std::uint32_t>, WgslError> compile(std::string_view label,
                                                               const Translation& translation);

  // A GLSL text of the caller's own (a reference text, a test's kernel) with the same settings.
  std::expected<std::vector<std::uint32_t>, WgslError> compile_glsl(
      std::string_view label, std::string_view glsl, Stage stage,
      std::string_view entry_point = "main");

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The calling thread's own compiler, made at its first use.
Compiler& thread_compiler();

struct EntryCode {
  EntryPoint entry;
  std::vector<std::uint32_t> spirv;
};

// Every entry point of a text compiled, in the order the text declares them.
struct ShaderCode {
  std::string label;
  std::vector<EntryCode> entries;
  std::vector<Override> overrides;

  const EntryCode* entry(std::string_view name) const;
};

// Whether `compile` checks each module with the SPIR-V validator: in debug builds.
bool validates_spirv();

// Reads, checks, translates and compiles every entry point of the text on the calling
// thread's compiler; in debug builds each module is also checked with the SPIR-V validator.
std::expected<ShaderCode, WgslError> compile(std::string_view label, std::string_view source,
                                             const TranslateOptions& options = {});

}  // namespace ostrel::wgsl
