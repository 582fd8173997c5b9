#include <ostrel/wgsl/error.hpp>

#include <fmt/format.h>

namespace ostrel::wgsl {

std::string WgslError::message() const {
  if (line == 0) {
    return fmt::format("{}: {}", label, detail);
  }
  return fmt::format("{}: line {}, column {}: {}", label, line, column, detail);
}

std::string_view kind_name(WgslError::Kind kind) {
  switch (kind) {
    case WgslError::Kind::Syntax:
      return "syntax";
    case WgslError::Kind::NotDeclared:
      return "not declared";
    case WgslError::Kind::Redeclared:
      return "declared twice";
    case WgslError::Kind::TypeMismatch:
      return "type mismatch";
    case WgslError::Kind::Unsupported:
      return "outside the subset";
    case WgslError::Kind::MissingAttribute:
      return "missing attribute";
    case WgslError::Kind::NeedsEnable:
      return "needs an enable line";
    case WgslError::Kind::Invalid:
      return "invalid";
    case WgslError::Kind::ConstantValue:
      return "constant value";
    case WgslError::Kind::Layout:
      return "layout";
    case WgslError::Kind::NoEntryPoint:
      return "no such entry point";
    case WgslError::Kind::Compile:
      return "compile";
    case WgslError::Kind::InvalidSpirv:
      return "invalid SPIR-V";
  }
  return "syntax";
}

}  // namespace ostrel::wgsl
