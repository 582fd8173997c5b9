#pragma once

// The renderer's frame block as a layout fixture: 51 members of vec4, mat4 and arrays of
// them, 1,408 bytes, each member 16-byte aligned with no gaps. The offsets are the block's
// published ones, which the processor writes byte for byte.

#include <cstdint>
#include <string>

namespace ostrel::wgsl::testing {

struct FrameMember {
  const char* name;
  const char* type;
  std::uint32_t offset;
};

inline constexpr FrameMember kFrameMembers[] = {
    {"view_proj", "mat4x4<f32>", 0},
    {"prev_view_proj", "mat4x4<f32>", 64},
    {"inv_view_proj", "mat4x4<f32>", 128},
    {"camera", "vec4<f32>", 192},
    {"sun_dir", "vec4<f32>", 208},
    {"sun", "vec4<f32>", 224},
    {"ambient", "vec4<f32>", 240},
    {"fog", "vec4<f32>", 256},
    {"params", "vec4<f32>", 272},
    {"indoor", "vec4<f32>", 288},
    {"switches", "vec4<u32>", 304},
    {"sun_light", "vec4<f32>", 320},
    {"sky_light", "vec4<f32>", 336},
    {"indoor_light", "vec4<f32>", 352},
    {"view", "mat4x4<f32>", 368},
    {"cascades", "array<mat4x4<f32>, 4>", 432},
    {"cascade_far", "vec4<f32>", 688},
    {"shadow", "vec4<f32>", 704},
    {"cluster", "vec4<u32>", 720},
    {"cluster_z", "vec4<f32>", 736},
    {"cascade_texel", "vec4<f32>", 752},
    {"cascade_depth", "vec4<f32>", 768},
    {"lists", "vec4<u32>", 784},
    {"land", "vec4<f32>", 800},
    {"wind", "vec4<f32>", 816},
    {"ripples", "vec4<f32>", 832},
    {"surfaces", "vec4<f32>", 848},
    {"key_lamps", "array<vec4<f32>, 4>", 864},
    {"key_power", "vec4<f32>", 928},
    {"jitter", "vec4<f32>", 944},
    {"select", "vec4<u32>", 960},
    {"ring", "vec4<f32>", 976},
    {"shore", "vec4<f32>", 992},
    {"shelter", "vec4<f32>", 1008},
    {"rain", "vec4<f32>", 1024},
    {"relief", "vec4<f32>", 1040},
    {"snow", "vec4<f32>", 1056},
    {"trail", "vec4<f32>", 1072},
    {"umbrae", "array<vec4<f32>, 8>", 1088},
    {"waypoint", "vec4<f32>", 1216},
    {"waypoint_way", "vec4<f32>", 1232},
    {"bed", "vec4<f32>", 1248},
    {"gale", "vec4<f32>", 1264},
    {"tele", "vec4<f32>", 1280},
    {"tele_beam", "vec4<f32>", 1296},
    {"ambience_zenith", "vec4<f32>", 1312},
    {"ambience_dizozoz", "vec4<f32>", 1328},
    {"ambience_grade", "vec4<f32>", 1344},
    {"ambience_clouds", "vec4<f32>", 1360},
    {"ambience_fog", "vec4<f32>", 1376},
    {"rain_ground", "vec4<f32>", 1392},
};

inline constexpr std::uint32_t kFrameSize = 1408;

// `struct Frame { ... }` with the members above, one a line.
inline std::string frame_struct() {
  std::string text = "struct Frame {\n";
  for (const FrameMember& member : kFrameMembers) {
    text += std::string("  ") + member.name + ": " + member.type + ",\n";
  }
  return text + "}\n";
}

}  // namespace ostrel::wgsl::testing
