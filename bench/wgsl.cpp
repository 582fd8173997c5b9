// The WGSL front end's cost against libshaderc alone in the same run: a 2,800-line WGSL text
// read, checked, translated and compiled to SPIR-V, next to a hand-written GLSL text of the
// same size and shape compiled by libshaderc (goal: translation adds at most 25 % to the
// compile). Beside them, for the breakdown: the front end without the compile, the compile of
// the translated GLSL alone, and the SPIR-V validator on the compiled module (which `compile`
// runs only in debug builds; measure in a release build).

#include <ostrel/wgsl/spirv.hpp>
#include <ostrel/wgsl/wgsl.hpp>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace ostrel::wgsl;

constexpr int kSteps = 104;

[[noreturn]] void give_up(const WgslError& error) {
  std::fprintf(stderr, "wgsl benchmark: %s\n", error.message().c_str());
  std::exit(1);
}

// One step of a ripple kernel, 26 lines: a loop, branches, vectors, a matrix, integer
// arithmetic and built-ins, as the renderer's compute kernels have them.
std::string wgsl_step(int k) {
  return fmt::format(R"(// Step {0} of the ripple: a walk over n taps with a damped sum.
fn step_{0}(p: vec2<f32>, n: u32) -> vec4<f32> {{
  var sum = vec4<f32>(0.0);
  let base = p * f32({0} + 1);
  for (var i = 0u; i < n; i++) {{
    let t = f32(i) * 0.25 + base.x;
    let w = vec4<f32>(sin(t), cos(t), fract(t), smoothstep(0.0, 1.0, t));
    sum += w * params.scale[i % 4u];
    if (sum.x > 10.0) {{
      sum = sum * 0.5;
    }} else {{
      sum.y += dot(base, vec2<f32>(0.5, 0.25));
    }}
  }}
  let q = vec3<u32>(bitcast<u32>(sum.x), bitcast<u32>(sum.y), n);
  let h = (q.x ^ (q.y >> 3u)) * 2654435761u + q.z;
  let m = mat2x2<f32>(sum.xy, sum.zw);
  let r = m * base;
  var result = vec4<f32>(r, f32(h % 255u) / 255.0, clamp(sum.w, 0.0, 1.0));
  result.x = select(result.x, -result.x, (h & 1u) == 1u);
  let d = i32(h) / (i32(n) - 3);
  result.z += f32(d % 7);
  result.w = result.w + f32(countOneBits(h)) * 0.125;
  return result;
}}

)",
                     k);
}

std::string wgsl_text() {
  std::string text =
      "struct Params {\n  scale: array<vec4<f32>, 4>,\n  taps: vec4<u32>,\n}\n"
      "@group(0) @binding(0) var<uniform> params: Params;\n"
      "@group(0) @binding(1) var<storage, read_write> output: array<vec4<f32>>;\n\n";
  for (int k = 0; k < kSteps; ++k) {
    text += wgsl_step(k);
  }
  text +=
      "@compute @workgroup_size(64)\n"
      "fn main(@builtin(global_invocation_id) id: vec3<u32>) {\n"
      "  var acc = vec4<f32>(0.0);\n"
      "  let p = vec2<f32>(f32(id.x), f32(id.y));\n";
  for (int k = 0; k < kSteps; ++k) {
    text += fmt::format("  acc += step_{}(p, params.taps.x + {}u);\n", k, k % 5);
  }
  return text + "  output[id.x] = acc;\n}\n";
}

// The same step as a GLSL author writes it.
std::string glsl_step(int k) {
  return fmt::format(R"(// Step {0} of the ripple: a walk over n taps with a damped sum.
vec4 step_{0}(vec2 p, uint n) {{
  vec4 sum = vec4(0.0);
  vec2 base = p * float({0} + 1);
  for (uint i = 0u; i < n; i++) {{
    float t = float(i) * 0.25 + base.x;
    vec4 w = vec4(sin(t), cos(t), fract(t), smoothstep(0.0, 1.0, t));
    sum += w * params.scale[i % 4u];
    if (sum.x > 10.0) {{
      sum = sum * 0.5;
    }} else {{
      sum.y += dot(base, vec2(0.5, 0.25));
    }}
  }}
  uvec3 q = uvec3(floatBitsToUint(sum.x), floatBitsToUint(sum.y), n);
  uint h = (q.x ^ (q.y >> 3u)) * 2654435761u + q.z;
  mat2 m = mat2(sum.xy, sum.zw);
  vec2 r = m * base;
  vec4 result = vec4(r, float(h % 255u) / 255.0, clamp(sum.w, 0.0, 1.0));
  result.x = (h & 1u) == 1u ? -result.x : result.x;
  int d = int(h) / (int(n) - 3);
  result.z += float(d % 7);
  result.w = result.w + float(bitCount(h)) * 0.125;
  return result;
}}

)",
                     k);
}

std::string glsl_text() {
  std::string text =
      "#version 460\n"
      "layout(local_size_x = 64) in;\n"
      "layout(std140, set = 0, binding = 0) uniform Params {\n"
      "  vec4 scale[4];\n  uvec4 taps;\n} params;\n"
      "layout(std430, set = 0, binding = 1) buffer Output { vec4 values[]; } output_values;\n\n";
  for (int k = 0; k < kSteps; ++k) {
    text += glsl_step(k);
  }
  text +=
      "void main() {\n"
      "  uvec3 id = gl_GlobalInvocationID;\n"
      "  vec4 acc = vec4(0.0);\n"
      "  vec2 p = vec2(float(id.x), float(id.y));\n";
  for (int k = 0; k < kSteps; ++k) {
    text += fmt::format("  acc += step_{}(p, params.taps.x + {}u);\n", k, k % 5);
  }
  return text + "  output_values.values[id.x] = acc;\n}\n";
}

std::size_t lines(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) {
    count += c == '\n' ? 1 : 0;
  }
  return count;
}

const std::string& wgsl_source() {
  static const std::string text = wgsl_text();
  return text;
}

const std::string& glsl_source() {
  static const std::string text = glsl_text();
  return text;
}

void BM_WgslTranslateAndCompile(benchmark::State& state) {
  for (auto _ : state) {
    auto code = compile("ripple", wgsl_source());
    if (!code) {
      give_up(code.error());
    }
    benchmark::DoNotOptimize(code->entries.front().spirv.data());
  }
  state.counters["lines"] = static_cast<double>(lines(wgsl_source()));
}
BENCHMARK(BM_WgslTranslateAndCompile)->Unit(benchmark::kMillisecond);

void BM_WgslFrontEndOnly(benchmark::State& state) {
  for (auto _ : state) {
    auto module = Module::read("ripple", wgsl_source());
    if (!module) {
      give_up(module.error());
    }
    auto translation = module->translate("main");
    if (!translation) {
      give_up(translation.error());
    }
    benchmark::DoNotOptimize(translation->glsl.data());
  }
  state.counters["lines"] = static_cast<double>(lines(wgsl_source()));
}
BENCHMARK(BM_WgslFrontEndOnly)->Unit(benchmark::kMillisecond);

void BM_TranslatedGlslCompile(benchmark::State& state) {
  auto module = Module::read("ripple", wgsl_source());
  if (!module) {
    give_up(module.error());
  }
  auto translation = module->translate("main");
  if (!translation) {
    give_up(translation.error());
  }
  for (auto _ : state) {
    auto words = thread_compiler().compile_glsl("ripple", translation->glsl, Stage::Compute);
    if (!words) {
      give_up(words.error());
    }
    benchmark::DoNotOptimize(words->data());
  }
  state.counters["lines"] = static_cast<double>(lines(translation->glsl));
}
BENCHMARK(BM_TranslatedGlslCompile)->Unit(benchmark::kMillisecond);

void BM_ValidateCompiledModule(benchmark::State& state) {
  auto code = compile("ripple", wgsl_source());
  if (!code) {
    give_up(code.error());
  }
  for (auto _ : state) {
    auto valid = validate_spirv("ripple", code->entries.front().spirv);
    benchmark::DoNotOptimize(valid.has_value());
  }
}
BENCHMARK(BM_ValidateCompiledModule)->Unit(benchmark::kMillisecond);

void BM_HandWrittenGlslCompile(benchmark::State& state) {
  for (auto _ : state) {
    auto words = thread_compiler().compile_glsl("ripple", glsl_source(), Stage::Compute);
    if (!words) {
      give_up(words.error());
    }
    benchmark::DoNotOptimize(words->data());
  }
  state.counters["lines"] = static_cast<double>(lines(glsl_source()));
}
BENCHMARK(BM_HandWrittenGlslCompile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
