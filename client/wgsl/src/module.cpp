// A checked text, its translation per entry point, and the whole road from text to SPIR-V.

#include "checker.hpp"
#include "writer.hpp"

#include <ostrel/primitives/try.hpp>
#include <ostrel/wgsl/spirv.hpp>
#include <ostrel/wgsl/wgsl.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace ostrel::wgsl {

std::string_view stage_name(Stage stage) {
  switch (stage) {
    case Stage::Vertex:
      return "vertex";
    case Stage::Fragment:
      return "fragment";
    case Stage::Compute:
      return "compute";
  }
  return "compute";
}

std::expected<std::uint32_t, WgslError> override_bits(std::string_view label,
                                                      const Override& constant, double value) {
  auto refuse = [&](std::string_view wanted) {
    return std::unexpected(
        WgslError{WgslError::Kind::ConstantValue, std::string(label), 0, 0,
                  fmt::format("the override {} takes {}, not {}", constant.name, wanted, value)});
  };
  switch (constant.type) {
    case ScalarType::Bool:
      return value != 0.0 ? 1u : 0u;
    case ScalarType::I32:
      if (!std::isfinite(value) || std::trunc(value) != value || value < -2147483648.0 ||
          value > 2147483647.0) {
        return refuse("a whole number from -2147483648 to 2147483647");
      }
      return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
    case ScalarType::U32:
      if (!std::isfinite(value) || std::trunc(value) != value || value < 0.0 ||
          value > 4294967295.0) {
        return refuse("a whole number from 0 to 4294967295");
      }
      return static_cast<std::uint32_t>(value);
    case ScalarType::F32: {
      const auto f = static_cast<float>(value);
      if (!std::isfinite(value) || !std::isfinite(f)) {
        return refuse("a finite f32");
      }
      return std::bit_cast<std::uint32_t>(f);
    }
  }
  return refuse("a value");
}

Module::Module(std::shared_ptr<const detail::Program> program) : program_(std::move(program)) {}

std::expected<Module, WgslError> Module::read(std::string_view label, std::string_view source) {
  std::shared_ptr<detail::Program> program = OSTREL_TRY(detail::check(label, source));
  return Module(std::move(program));
}

const std::string& Module::label() const {
  return program_->label;
}

std::span<const EntryPoint> Module::entry_points() const {
  return program_->entry_points;
}

const EntryPoint* Module::entry_point(std::string_view name) const {
  for (const EntryPoint& entry : program_->entry_points) {
    if (entry.name == name) {
      return &entry;
    }
  }
  return nullptr;
}

std::span<const Override> Module::overrides() const {
  return program_->overrides;
}

std::expected<Translation, WgslError> Module::translate(std::string_view entry_point,
                                                        const TranslateOptions& options) const {
  for (std::uint32_t i = 0; i < program_->entry_points.size(); ++i) {
    if (program_->entry_points[i].name == entry_point) {
      return detail::write_glsl(*program_, i, options);
    }
  }
  return std::unexpected(
      WgslError{WgslError::Kind::NoEntryPoint, program_->label, 0, 0,
                fmt::format("the text has no entry point named {}", entry_point)});
}

const EntryCode* ShaderCode::entry(std::string_view name) const {
  for (const EntryCode& code : entries) {
    if (code.entry.name == name) {
      return &code;
    }
  }
  return nullptr;
}

bool validates_spirv() {
#ifdef NDEBUG
  return false;
#else
  return true;
#endif
}

std::expected<ShaderCode, WgslError> compile(std::string_view label, std::string_view source,
                                             const TranslateOptions& options) {
  const Module module = OSTREL_TRY(Module::read(label, source));
  ShaderCode code;
  code.label = std::string(label);
  code.overrides.assign(module.overrides().begin(), module.overrides().end());
  Compiler& compiler = thread_compiler();
  for (const EntryPoint& entry : module.entry_points()) {
    const Translation translation = OSTREL_TRY(module.translate(entry.name, options));
    EntryCode entry_code;
    entry_code.entry = entry;
    entry_code.spirv = OSTREL_TRY(compiler.compile(label, translation));
    if (validates_spirv()) {
      OSTREL_TRY_VOID(validate_spirv(label, entry_code.spirv));
    }
    code.entries.push_back(std::move(entry_code));
  }
  return code;
}

}  // namespace ostrel::wgsl
