#pragma once

// The error of the WGSL front end: a shader text refused while it is read, checked,
// translated, compiled or validated. Every message names the shader's label and, when the
// failure has a place in the text, its line and column:
//   "ripple steps: line 12, column 7: tile_heights is not declared".

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::wgsl {

struct WgslError {
  enum class Kind : std::uint8_t {
    Syntax,            // the text does not follow WGSL's grammar
    NotDeclared,       // a name that no declaration in scope gives
    Redeclared,        // a name declared twice in one scope, or two entry points of one name
    TypeMismatch,      // an expression of the wrong type for where it stands
    Unsupported,       // WGSL this front end does not take (f16, continuing, subgroups ...)
    MissingAttribute,  // a resource without @group or @binding, an entry point's input ...
    NeedsEnable,       // a type that needs an enable line the text does not have
    Invalid,           // a WGSL rule broken (an assignment to a let, a bad attribute ...)
    ConstantValue,     // a constant expression whose value cannot be had (overflow ...)
    Layout,            // a struct whose WGSL layout differs from the GLSL block's
    NoEntryPoint,      // translation asked for an entry point the text does not have
    Compile,           // the GLSL compiler refused the translated text
    InvalidSpirv,      // the SPIR-V validator refused the compiled module
  };

  Kind kind = Kind::Syntax;
  std::string label;
  // One-based; 0 when the failure has no place in the text.
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  // The sentence after the place: "tile_heights is not declared".
  std::string detail;

  // "<label>: line <l>, column <c>: <detail>", or "<label>: <detail>" without a place.
  std::string message() const;

  friend bool operator==(const WgslError&, const WgslError&) = default;
};

std::string_view kind_name(WgslError::Kind kind);

}  // namespace ostrel::wgsl
