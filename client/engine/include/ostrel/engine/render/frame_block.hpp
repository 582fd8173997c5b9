#pragma once

// The frame uniform block `Frame`: 51 fields, 1,408 bytes, group 0 binding 0 of every world
// pass, laid out byte for byte as the `Frame` structure of `common.wgsl` (every member 16-byte
// aligned, no gaps). Slots the table marks as bits carry a word by its bit pattern (see
// `word_bits`). This block is not the primitives' `Frame` of a position.

#include <ostrel/engine/render/gpu_record.hpp>
#include <ostrel/engine/render/linear.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ostrel::engine {

struct Frame {
  Mat4 view_proj{};
  Mat4 prev_view_proj{};
  Mat4 inv_view_proj{};
  Vec4 camera{};
  Vec4 sun_dir{};
  Vec4 sun{};
  Vec4 ambient{};
  Vec4 fog{};
  Vec4 params{};
  Vec4 indoor{};
  UVec4 switches{};
  Vec4 sun_light{};
  Vec4 sky_light{};
  Vec4 indoor_light{};
  Mat4 view{};
  std::array<Mat4, 4> cascades{};
  Vec4 cascade_far{};
  Vec4 shadow{};
  UVec4 cluster{};
  Vec4 cluster_z{};
  Vec4 cascade_texel{};
  Vec4 cascade_depth{};
  UVec4 lists{};
  Vec4 land{};
  Vec4 wind{};
  Vec4 ripples{};
  Vec4 surfaces{};
  std::array<Vec4, 4> key_lamps{};
  Vec4 key_power{};
  Vec4 jitter{};
  UVec4 select{};
  Vec4 ring{};
  Vec4 shore{};
  Vec4 shelter{};
  Vec4 rain{};
  Vec4 relief{};
  Vec4 snow{};
  Vec4 trail{};
  std::array<Vec4, 8> umbrae{};
  Vec4 waypoint{};
  Vec4 waypoint_way{};
  Vec4 bed{};
  Vec4 gale{};
  Vec4 tele{};
  Vec4 tele_beam{};
  Vec4 ambience_zenith{};
  Vec4 ambience_horizon{};
  Vec4 ambience_grade{};
  Vec4 ambience_clouds{};
  Vec4 ambience_fog{};
  Vec4 rain_ground{};
};

inline constexpr std::size_t kFrameBytes = 1408;
// The word that holds the switch bits (`switches.w`, byte 316).
inline constexpr std::size_t kSwitchWord = 79;

struct FrameField {
  std::string_view name;
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};

// Every field in order, with its offset and size in bytes.
inline constexpr std::array<FrameField, 51> kFrameFields{{
    {"view_proj", 0, 64},
    {"prev_view_proj", 64, 64},
    {"inv_view_proj", 128, 64},
    {"camera", 192, 16},
    {"sun_dir", 208, 16},
    {"sun", 224, 16},
    {"ambient", 240, 16},
    {"fog", 256, 16},
    {"params", 272, 16},
    {"indoor", 288, 16},
    {"switches", 304, 16},
    {"sun_light", 320, 16},
    {"sky_light", 336, 16},
    {"indoor_light", 352, 16},
    {"view", 368, 64},
    {"cascades", 432, 256},
    {"cascade_far", 688, 16},
    {"shadow", 704, 16},
    {"cluster", 720, 16},
    {"cluster_z", 736, 16},
    {"cascade_texel", 752, 16},
    {"cascade_depth", 768, 16},
    {"lists", 784, 16},
    {"land", 800, 16},
    {"wind", 816, 16},
    {"ripples", 832, 16},
    {"surfaces", 848, 16},
    {"key_lamps", 864, 64},
    {"key_power", 928, 16},
    {"jitter", 944, 16},
    {"select", 960, 16},
    {"ring", 976, 16},
    {"shore", 992, 16},
    {"shelter", 1008, 16},
    {"rain", 1024, 16},
    {"relief", 1040, 16},
    {"snow", 1056, 16},
    {"trail", 1072, 16},
    {"umbrae", 1088, 128},
    {"waypoint", 1216, 16},
    {"waypoint_way", 1232, 16},
    {"bed", 1248, 16},
    {"gale", 1264, 16},
    {"tele", 1280, 16},
    {"tele_beam", 1296, 16},
    {"ambience_zenith", 1312, 16},
    {"ambience_horizon", 1328, 16},
    {"ambience_grade", 1344, 16},
    {"ambience_clouds", 1360, 16},
    {"ambience_fog", 1376, 16},
    {"rain_ground", 1392, 16},
}};

// The block's bytes as the uniform buffer takes them: little-endian words.
std::array<std::byte, kFrameBytes> frame_bytes(const Frame& frame);

// Switch bits, in `switches.w`.
inline constexpr std::uint32_t F_PHYSICAL = 1u;
inline constexpr std::uint32_t F_SHADOWS = 2u;
inline constexpr std::uint32_t F_LAMPS = 4u;
inline constexpr std::uint32_t F_AO = 8u;
inline constexpr std::uint32_t F_GI = 16u;
inline constexpr std::uint32_t F_ATMOSPHERE = 32u;
inline constexpr std::uint32_t F_LAMP_RAYS = 64u;
inline constexpr std::uint32_t F_WATER = 128u;
// Taken; no shader tests it and no frame sets it.
inline constexpr std::uint32_t F_COVER = 256u;
inline constexpr std::uint32_t F_RELIEF = 512u;
inline constexpr std::uint32_t F_HEIGHT_BLEND = 1024u;
inline constexpr std::uint32_t F_TRIPLANAR = 2048u;
inline constexpr std::uint32_t F_DETAIL = 4096u;
inline constexpr std::uint32_t F_MACRO = 8192u;
inline constexpr std::uint32_t F_WEBS = 16384u;
inline constexpr std::uint32_t F_DISTANT = 32768u;
inline constexpr std::uint32_t F_PARTICLES_ONCE = 65536u;

}  // namespace ostrel::engine
