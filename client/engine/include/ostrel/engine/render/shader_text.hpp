#pragma once

// The renderer's shader texts: the shared WGSL pieces every pass builds on, and the builders
// that join pieces and pass texts into whole shaders for `Gpu::shader`.
//
// The pieces, by what each declares:
//   common       the `Frame` block and its switch bits, group 0 (the frame's bindings), the
//                records the processor writes (`Instance`, `Material`, `TerrainCell`, `Air`,
//                `FarParams`) with their bits, and the shared functions of shading, wind,
//                glow, land, water, the distant ground and the air;
//   fullscreen   `vs_fullscreen`, one triangle over the target, and its output `FsIn`;
//   materials    group 2: the 16,384 pictures, the samplers the hold bits choose, the
//                materials and the pictures' companions, with the picture reads;
//   scene        group 1: instances, the visible list, terrain cells and the room cuts;
//   face_detail  `Face` and `face_detail` for players' face and hair pictures.
// A whole text enables the binding array once, on its first line; no piece enables anything.

#include <string>
#include <string_view>

namespace ostrel::engine::renderer {

namespace pieces {
extern const std::string_view common;
extern const std::string_view fullscreen;
extern const std::string_view materials;
extern const std::string_view scene;
extern const std::string_view face_detail;
// The pass texts the builders append.
extern const std::string_view pass_gbuffer;
extern const std::string_view pass_cover;
extern const std::string_view pass_shadow_cast;
extern const std::string_view pass_forward;
extern const std::string_view pass_lighting;
extern const std::string_view pass_probes;
extern const std::string_view pass_ambient;
}  // namespace pieces

// The directive that enables `binding_array`, the GPU layer's own name for it.
inline constexpr std::string_view kBindingArrayEnable = "enable ostrel_binding_array;";

namespace source {

// The G-buffer source: the enable line, then common, scene, materials and face_detail each on
// its own line, then the G-buffer text.
std::string gbuffer();
// The G-buffer source, a line break, then the ground cover's drawing text.
std::string cover_draw();
// The G-buffer source, a line break, then the sun shadow casters' text.
std::string shadow_cast();
// The G-buffer source, a line break, then the forward text.
std::string forward();
// The enable line, common, fullscreen and materials, the heavens and lighting text; a line
// break, the bounce-light probes' text, a line break and the ambient-light text.
std::string lighting();

}  // namespace source

}  // namespace ostrel::engine::renderer
