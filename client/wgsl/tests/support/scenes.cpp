// The device kernels past the unit ones: the frame block's offsets, an override kernel, a
// binding array of pictures, ray queries and a fragment picture, each with what it must give.

#include "frame_block.hpp"
#include "kernels.hpp"

#include <ostrel/wgsl/wgsl.hpp>

#include <fmt/format.h>

#include <string_view>

namespace ostrel::wgsl::testing {

namespace {

// The count of elements of an array member's type, 1 for any other.
std::uint32_t element_count(std::string_view type) {
  if (!type.starts_with("array<")) {
    return 1;
  }
  const std::size_t comma = type.rfind(',');
  std::uint32_t count = 0;
  for (std::size_t i = comma + 1; i < type.size(); ++i) {
    if (type[i] >= '0' && type[i] <= '9') {
      count = count * 10 + static_cast<std::uint32_t>(type[i] - '0');
    }
  }
  return count;
}

// An element's stride: 64 for a matrix, 16 for a vector.
std::uint32_t element_stride(std::string_view type) {
  return type.find("mat4x4") != std::string_view::npos ? 64 : 16;
}

}  // namespace

std::uint32_t frame_word(std::uint32_t offset) {
  return 0x3F800000u | offset;
}

std::string frame_offsets_kernel() {
  std::string body;
  std::uint32_t k = 0;
  for (const FrameMember& member : kFrameMembers) {
    const std::string_view type = member.type;
    const std::uint32_t count = element_count(type);
    const bool matrix = type.find("mat4x4") != std::string_view::npos;
    const bool unsigned_words = type.find("u32") != std::string_view::npos;
    for (std::uint32_t e = 0; e < count; ++e) {
      std::string place = fmt::format("frame.{}", member.name);
      if (type.starts_with("array<")) {
        place += fmt::format("[{}]", e);
      }
      place += matrix ? "[0].x" : ".x";
      body += unsigned_words ? fmt::format("  output[{}] = {};\n", k, place)
                             : fmt::format("  output[{}] = bitcast<u32>({});\n", k, place);
      ++k;
    }
  }
  return frame_struct() +
         "@group(0) @binding(0) var<uniform> frame: Frame;\n"
         "@group(0) @binding(1) var<storage, read_write> output: array<u32>;\n"
         "\n"
         "@compute @workgroup_size(1)\n"
         "fn main() {\n" +
         body + "}\n";
}

std::vector<std::uint32_t> frame_offsets_expected() {
  std::vector<std::uint32_t> words;
  for (const FrameMember& member : kFrameMembers) {
    const std::uint32_t count = element_count(member.type);
    for (std::uint32_t e = 0; e < count; ++e) {
      words.push_back(frame_word(member.offset + e * element_stride(member.type)));
    }
  }
  return words;
}

std::string record_offsets_kernel() {
  return "struct Inner {\n"
         "  a: vec3<f32>,\n"
         "  b: f32,\n"
         "  c: vec2<f32>,\n"
         "}\n"
         "struct Record {\n"
         "  x: f32,\n"
         "  inner: Inner,\n"
         "  points: array<vec3<f32>, 3>,\n"
         "  tail: u32,\n"
         "  pair: vec2<u32>,\n"
         "  last: vec3<u32>,\n"
         "  end: f32,\n"
         "}\n"
         "@group(0) @binding(0) var<uniform> uniform_record: Record;\n"
         "@group(0) @binding(1) var<storage, read> storage_record: Record;\n"
         "@group(0) @binding(2) var<storage, read_write> output: array<u32>;\n"
         "\n"
         "fn words(r: Record) -> array<u32, 10> {\n"
         "  return array<u32, 10>(bitcast<u32>(r.x), bitcast<u32>(r.inner.a.x), "
         "bitcast<u32>(r.inner.b), bitcast<u32>(r.inner.c.x), bitcast<u32>(r.points[0].x), "
         "bitcast<u32>(r.points[1].x), bitcast<u32>(r.points[2].z), r.tail, r.pair.y, "
         "r.last.x);\n"
         "}\n"
         "\n"
         "@compute @workgroup_size(1)\n"
         "fn main() {\n"
         "  let from_uniform = words(uniform_record);\n"
         "  let from_storage = words(storage_record);\n"
         "  for (var k = 0u; k < 10u; k++) {\n"
         "    output[k] = from_uniform[k];\n"
         "    output[10u + k] = from_storage[k];\n"
         "  }\n"
         "  output[20] = bitcast<u32>(uniform_record.end);\n"
         "  output[21] = bitcast<u32>(storage_record.end);\n"
         "}\n";
}

std::string override_kernel() {
  return "@id(0) override factor: f32 = 2.0;\n"
         "override bias: f32 = 0.5;\n"
         "@group(0) @binding(0) var<storage, read_write> output: array<f32>;\n"
         "\n"
         "@compute @workgroup_size(64)\n"
         "fn main(@builtin(global_invocation_id) id: vec3<u32>) {\n"
         "  if (id.x < arrayLength(&output)) {\n"
         "    output[id.x] = f32(id.x) * factor + bias;\n"
         "  }\n"
         "}\n";
}

float override_expected(std::uint32_t i, float factor, float bias) {
  return static_cast<float>(i) * factor + bias;
}

std::string binding_array_kernel(bool with_enable) {
  return fmt::format(
      "{}"
      "@group(0) @binding(0) var pictures: binding_array<texture_2d<f32>, {}>;\n"
      "@group(0) @binding(1) var<storage, read> slots: array<u32>;\n"
      "@group(0) @binding(2) var<storage, read_write> output: array<u32>;\n"
      "\n"
      "@compute @workgroup_size(64)\n"
      "fn main(@builtin(global_invocation_id) id: vec3<u32>) {{\n"
      "  let i = id.x;\n"
      "  if (i >= arrayLength(&slots)) {{\n"
      "    return;\n"
      "  }}\n"
      "  output[i] = pack4x8unorm(textureLoad(pictures[slots[i]], vec2<i32>(0, 0), 0));\n"
      "}}\n",
      with_enable ? fmt::format("{}\n\n", kBindingArrayEnable) : "", kPictureSlots);
}

std::array<std::uint8_t, 4> slot_texel(std::uint32_t slot) {
  return {static_cast<std::uint8_t>(slot & 0xFF), static_cast<std::uint8_t>(slot >> 8),
          static_cast<std::uint8_t>((slot * 7) & 0xFF), 255};
}

std::vector<std::uint32_t> scattered_slots() {
  // An odd multiplier walks every slot once, far from its neighbours.
  std::vector<std::uint32_t> slots(kPictureSlots);
  for (std::uint32_t i = 0; i < kPictureSlots; ++i) {
    slots[i] = (i * 7919u + 4099u) % kPictureSlots;
  }
  return slots;
}

std::string ray_query_kernel(bool with_enable) {
  return fmt::format(
      "{}"
      "@group(0) @binding(0) var scene: acceleration_structure;\n"
      "@group(0) @binding(1) var<storage, read_write> output: array<vec4<f32>>;\n"
      "\n"
      "@compute @workgroup_size(8, 8)\n"
      "fn main(@builtin(local_invocation_id) id: vec3<u32>) {{\n"
      "  let origin = vec3<f32>(f32(id.x) - 1.5, f32(id.y) - 1.75, 10.0);\n"
      "  var query: ray_query;\n"
      "  rayQueryInitialize(&query, scene, RayDesc(RAY_FLAG_FORCE_NO_OPAQUE, 0xFFu, 0.0, "
      "100.0, origin, vec3<f32>(0.0, 0.0, -1.0)));\n"
      "  var candidates = 0u;\n"
      "  while (rayQueryProceed(&query)) {{\n"
      "    let candidate = rayQueryGetCandidateIntersection(&query);\n"
      "    if (candidate.kind == RAY_QUERY_INTERSECTION_TRIANGLE) {{\n"
      "      candidates += 1u;\n"
      "      rayQueryConfirmIntersection(&query);\n"
      "    }}\n"
      "  }}\n"
      "  let hit = rayQueryGetCommittedIntersection(&query);\n"
      "  var front = 0.0;\n"
      "  if (hit.front_face) {{\n"
      "    front = 1.0;\n"
      "  }}\n"
      "  output[id.y * 8u + id.x] = vec4<f32>(f32(hit.kind), select(hit.t, 0.0, "
      "hit.kind == RAY_QUERY_INTERSECTION_NONE), f32(hit.primitive_index) + f32(min(candidates, "
      "1u)) * 10.0, front);\n"
      "}}\n",
      with_enable ? fmt::format("{}\n\n", kRayQueryEnable) : "");
}

std::array<float, 3> ray_expected(std::uint32_t x, std::uint32_t y) {
  const float px = static_cast<float>(x) - 1.5f;
  const float py = static_cast<float>(y) - 1.75f;
  if (px < 0.0f || px > 4.0f || py < 0.0f || py > 4.0f) {
    return {0.0f, 0.0f, 0.0f};
  }
  // Triangle 0 lies below the diagonal x = y, triangle 1 above it; one candidate seen.
  return {1.0f, 10.0f, (px > py ? 0.0f : 1.0f) + 10.0f};
}

std::array<float, 18> ray_triangles() {
  return {0.0f, 0.0f, 0.0f, 4.0f, 0.0f, 0.0f, 4.0f, 4.0f, 0.0f,
          0.0f, 0.0f, 0.0f, 0.0f, 4.0f, 0.0f, 4.0f, 4.0f, 0.0f};
}

std::string fragment_shader() {
  return "struct Varyings {\n"
         "  @builtin(position) @invariant position: vec4<f32>,\n"
         "  @location(0) @interpolate(flat) tint: f32,\n"
         "}\n"
         "\n"
         "@vertex\n"
         "fn vertex_main(@builtin(vertex_index) index: u32) -> Varyings {\n"
         "  let corners = array<vec2<f32>, 3>(vec2<f32>(-1.0, -1.0), vec2<f32>(3.0, -1.0), "
         "vec2<f32>(-1.0, 3.0));\n"
         "  var out: Varyings;\n"
         "  out.position = vec4<f32>(corners[index], 0.0, 1.0);\n"
         "  out.tint = select(1.0, 0.25, index == 0u);\n"
         "  return out;\n"
         "}\n"
         "\n"
         "@fragment\n"
         "fn fragment_main(in: Varyings) -> @location(0) vec4<f32> {\n"
         "  let ramp = in.position.x / 64.0;\n"
         "  let slope = dpdx(ramp) * 64.0;\n"
         "  let cell = vec2<u32>(in.position.xy) / 16u;\n"
         "  if (((cell.x + cell.y) & 1u) == 1u) {\n"
         "    discard;\n"
         "  }\n"
         "  return vec4<f32>(ramp, in.tint, slope * 0.75, 1.0);\n"
         "}\n";
}

bool fragment_discarded(std::uint32_t x, std::uint32_t y) {
  return ((x / 16 + y / 16) & 1) == 1;
}

std::array<float, 4> fragment_colour(std::uint32_t x, std::uint32_t y) {
  if (fragment_discarded(x, y)) {
    return {0.0f, 0.0f, 0.0f, 0.0f};
  }
  // The first vertex's tint, the ramp at the pixel's centre, and its slope of one a target.
  return {(static_cast<float>(x) + 0.5f) / 64.0f, 0.25f, 0.75f, 1.0f};
}

}  // namespace ostrel::wgsl::testing
