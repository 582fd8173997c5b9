// Texts the front end refuses: each with the label, line and column of the fault and a
// sentence naming it, and none of them reaching the GLSL compiler.

#include "support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ostrel::wgsl {
namespace {

using Kind = WgslError::Kind;

struct Refused {
  const char* text;
  // Where the error stands: the first place this text appears.
  const char* marker;
  Kind kind;
  const char* detail;
};

const Refused kRefused[] = {
    // A name, a type, a house rule, f16, a binding and an entry point's name.
    {"@compute @workgroup_size(1)\nfn main() {\n  let a = tile_heights + 1.0;\n}\n", "tile_heights",
     Kind::NotDeclared, "tile_heights is not declared"},
    {"fn f() -> f32 {\n  let a: f32 = 1.0;\n  let b: i32 = 2;\n  return a + b;\n}\n", "a + b",
     Kind::TypeMismatch, "the operands of '+' are f32 and i32"},
    {"fn f() {\n  var i = 0;\n  loop {\n    continuing { i++; }\n  }\n}\n", "continuing",
     Kind::Unsupported,
     "continuing blocks are outside the WGSL this front end takes (house rule: no continuing "
     "blocks); put the step at the end of the loop's body"},
    {"var<private> h: f16;\n", "f16", Kind::Unsupported,
     "f16 is outside the WGSL this front end takes (house rule: no f16)"},
    {"@group(0) var tex: texture_2d<f32>;\n", "tex", Kind::MissingAttribute,
     "the resource tex needs both @group and @binding; it has no @binding"},
    {"@compute @workgroup_size(1)\nfn main() {}\n@compute @workgroup_size(2)\nfn main() { }\n",
     "main() { }", Kind::Redeclared, "main is declared twice at module scope (first at line 2)"},
    // More of the checker's rules.
    {"fn f() { let h = 1.0h; }\n", "1.0h", Kind::Unsupported,
     "f16 is outside the WGSL this front end takes (house rule: no f16)"},
    {"enable f16;\n", "f16", Kind::Unsupported,
     "f16 is outside the WGSL this front end takes (house rule: no f16)"},
    {"@group(2) @binding(0) var pictures: binding_array<texture_2d<f32>, 16384>;\n",
     "binding_array", Kind::NeedsEnable,
     "binding_array needs the line \"enable ostrel_binding_array;\" at the top of the text"},
    {"enable ostrel_binding_array;\n"
     "@group(0) @binding(0) var pictures: binding_array<texture_2d<f32>, 16384>;\n"
     "fn first(t: texture_2d<f32>) -> vec4<f32> { return textureLoad(t, vec2<i32>(0), 0); }\n"
     "@compute @workgroup_size(1)\n"
     "fn main(@builtin(local_invocation_index) i: u32) { let v = first(pictures[i]); }\n",
     "pictures[i]", Kind::Unsupported,
     "an element of a binding array cannot be an argument of first: read it where it is "
     "indexed"},
    {"@group(0) @binding(0) var scene: acceleration_structure;\n", "acceleration_structure",
     Kind::NeedsEnable,
     "acceleration_structure needs the line \"enable ostrel_ray_query;\" at the top of the text"},
    {"fn cut() { discard; }\n@compute @workgroup_size(8)\nfn main() { cut(); }\n", "discard",
     Kind::Invalid,
     "discard belongs to fragment shaders, and the compute entry point main reaches it"},
    {"@vertex\nfn vs(@location(0) p: vec4<f32>) -> @builtin(position) vec4<f32> {\n"
     "  return p * dpdx(p.x);\n}\n",
     "dpdx", Kind::Invalid,
     "derivatives and implicit-level sampling belong to fragment shaders, and the vertex entry "
     "point vs reaches them"},
    {"fn f() {\n  let x = 1;\n  x = 2;\n}\n", "x = 2", Kind::Invalid,
     "x is not a variable and cannot be assigned to"},
    {"@group(0) @binding(0) var<storage, read> data: array<u32>;\n"
     "fn f() { data[0] = 1u; }\n",
     "data[0] =", Kind::Invalid, "this storage memory is read-only"},
    {"fn a() -> i32 { return b(); }\nfn b() -> i32 { return a(); }\n", "a() -> i32", Kind::Invalid,
     "WGSL has no recursion, and a calls b calls a"},
    {"fn f(x: i32) -> i32 {\n  if (x > 0) { return 1; }\n}\n", "f(x", Kind::Invalid,
     "f can reach its end without returning a value"},
    {"fn f(a: bool, b: bool, c: bool) -> bool { return a && b || c; }\n", "|| c", Kind::Syntax,
     "WGSL does not order '&&' against '||': add parentheses"},
    {"fn f(a: u32, b: u32, c: u32) -> u32 { return a + b << c; }\n", "<< c", Kind::Syntax,
     "the operands of a shift must be unary expressions in WGSL: add parentheses"},
    {"fn f(a: i32, b: i32, c: i32) -> bool { return a < b < c; }\n", "< c", Kind::Syntax,
     "comparisons do not chain in WGSL: '<' after '<' needs parentheses"},
    {"const x = 1 / 0;\n", "1 / 0", Kind::ConstantValue,
     "this constant expression divides by zero"},
    {"fn f() -> i32 { return 3000000000i; }\n", "3000000000i", Kind::ConstantValue,
     "the literal 3000000000i does not fit in i32"},
    {"fn f() -> f32 {\n  var a: array<f32, 4>;\n  return a[4];\n}\n", "4];", Kind::Invalid,
     "the index 4 lies outside array<f32, 4>"},
    {"struct Out {\n  @builtin(position) p: vec4<f32>,\n  @location(0) id: u32,\n}\n"
     "@vertex\nfn vs() -> Out { return Out(vec4<f32>(0.0), 1u); }\n",
     "id: u32", Kind::MissingAttribute,
     "an integer value passed between stages needs @interpolate(flat)"},
    {"@compute\nfn main() {}\n", "main", Kind::MissingAttribute,
     "the compute entry point main needs @workgroup_size with one to three sizes"},
    {"fn f() {\n  loop {\n    break if true;\n  }\n}\n", "break if", Kind::Invalid,
     "break if may only end a continuing block, and continuing blocks are outside the WGSL this "
     "front end takes; write if (...) { break; }"},
    {"struct S {\n  @align(16) a: f32,\n}\n", "@align", Kind::Unsupported,
     "@align is outside the WGSL this front end takes: records keep their natural layout"},
    {"fn f(x: f32) -> f32 { return subgroupAdd(x); }\n", "subgroupAdd", Kind::Unsupported,
     "subgroupAdd is outside the WGSL this front end takes"},
    {"@group(0) @binding(0) var sky: texture_cube<f32>;\n", "texture_cube", Kind::Unsupported,
     "texture_cube is outside the WGSL this front end takes"},
    {"@group(0) @binding(0) var<uniform> a: vec4<f32>;\n"
     "@group(0) @binding(0) var<uniform> b: vec4<f32>;\n"
     "@compute @workgroup_size(1)\nfn main() { let c = a + b; }\n",
     "b: vec4", Kind::Redeclared,
     "a and b both take group 0 binding 0, and the entry point main reaches both"},
    {"fn f() -> vec4<f32> { return vec3<f32>(1.0); }\n", "vec3<f32>(1.0)", Kind::TypeMismatch,
     "the returned value is vec3<f32>, where vec4<f32> is needed"},
    {"override limit: i32 = array<i32, 2>(4, 8)[1];\n", "array", Kind::Unsupported,
     "this front end takes an override's default only as a constant expression it can work "
     "out"},
    {"fn f(i: u32) -> u32 { return i << 1i; }\n", "1i", Kind::TypeMismatch,
     "a shift's amount is u32, not i32"},
    {"fn f() { let q = 2.5 % i32(1); }\n", "2.5 % i32(1)", Kind::TypeMismatch,
     "a floating-point value cannot become i32"},
};

TEST(Errors, RefusedWithLabelLineColumnAndSentenceBeforeTheCompiler) {
  for (const Refused& row : kRefused) {
    SCOPED_TRACE(row.text);
    const WgslError error = testing::refusal("ripple steps", row.text);
    const auto [line, column] = testing::place_of(row.text, row.marker);
    EXPECT_EQ(error.kind, row.kind) << kind_name(error.kind) << ": " << error.detail;
    EXPECT_EQ(error.label, "ripple steps");
    EXPECT_EQ(error.line, line);
    EXPECT_EQ(error.column, column);
    EXPECT_EQ(error.detail, row.detail);
    EXPECT_EQ(error.message(), "ripple steps: line " + std::to_string(line) + ", column " +
                                   std::to_string(column) + ": " + row.detail);
    // The whole road stops at the same error: nothing was handed to the compiler.
    auto compiled = compile("ripple steps", row.text);
    ASSERT_FALSE(compiled);
    EXPECT_EQ(compiled.error(), error);
  }
}

TEST(Errors, MessageWithoutAPlaceIsTheLabelAndTheSentence) {
  const WgslError error{Kind::NoEntryPoint, "sky view", 0, 0,
                        "the text has no entry point named sky"};
  EXPECT_EQ(error.message(), "sky view: the text has no entry point named sky");
}

TEST(Errors, TranslatingAMissingEntryPointNamesIt) {
  auto module = Module::read("blur", "@compute @workgroup_size(1)\nfn down() {}\n");
  ASSERT_TRUE(module) << module.error().message();
  auto translation = module->translate("up");
  ASSERT_FALSE(translation);
  EXPECT_EQ(translation.error().kind, Kind::NoEntryPoint);
  EXPECT_EQ(translation.error().message(), "blur: the text has no entry point named up");
}

TEST(Errors, PlacesCountCharactersNotBytes) {
  // A comment with a two-byte character before the fault on the same line.
  const std::string text = "fn f() -> f32 { /* \xc3\xa9 */ return nothing; }\n";
  const WgslError error = testing::refusal("accents", text);
  EXPECT_EQ(error.line, 1u);
  EXPECT_EQ(error.column, text.find("nothing"));  // one fewer than the byte offset + 1
}

}  // namespace
}  // namespace ostrel::wgsl
