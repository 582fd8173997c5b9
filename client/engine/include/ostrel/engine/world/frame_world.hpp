#pragma once

// What the facade asks of the world streamer and of the environment each frame, beyond the cell
// graph: the cut reaches written for the frame's view, the ground grid round the eye, the far
// terrain's clipping planes, the snow share, the water's surface and the ambience the eye
// stands in. The block planner, the model ground, the far field, the weather, the water and the
// ambience areas own the working; until they exist these stand-ins answer with nothing and keep
// nothing.

#include <ostrel/engine/environment/sky_light.hpp>
#include <ostrel/engine/render/frame_builder.hpp>

#include <ostrel/primitives/space.hpp>
#include <ostrel/primitives/time.hpp>

#include <glm/vec4.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ostrel::engine {

class CellGraph;
struct LandField;
struct Lamp;

// An ambience area weighing in at the eye: its weight w (0 to 1) and the looks it brings, and
// what the frame block reads of it.
struct AmbienceWeighing {
  float weight = 0.0F;
  // Turns the sun's colour toward this colour at the sun's own brightness.
  std::optional<Rgb> tint;
  // Darkens every colour of the sky record but the sun's by this factor and amount.
  std::optional<Rgb> darkening;
  float darkening_amount = 0.0F;
  // The colour of the flames that have none of their own.
  std::optional<Rgb> flame_colour;
  AmbienceState state;
};

// The view the cut reaches are written for: the cell graph, the walk's rectangles and the eye.
struct CutView {
  const CellGraph* cells = nullptr;
  std::span<const glm::vec4> rects;
  primitives::Vec3 eye;
};

// A model-ground triangle as the ground grid takes it (44 bytes).
struct GroundTriangle {
  std::array<primitives::Vec3, 3> corners;
  std::uint32_t material = 0;
  std::uint32_t cell = 0;
};

class FrameWorld {
 public:
  virtual ~FrameWorld() = default;
  // world::write_cut_reaches.
  virtual void write_cut_reaches(const CutView& /*view*/) {}
  // world::translate_cuts.
  virtual void translate_cuts(primitives::Vec3 /*shift*/) {}
  // model_ground::grid round (x, y).
  virtual std::vector<std::uint32_t> ground_grid(float /*x*/, float /*y*/,
                                                 std::span<const GroundTriangle> /*triangles*/) {
    return {};
  }
  // FarTerrain::update with the planes it may draw in; FarTerrain::translate.
  virtual void far_update(std::span<const glm::vec4> /*planes*/) {}
  virtual void far_translate(primitives::Vec3 /*shift*/) {}
  // water::height_at on the land field: the drawn water's height at (x, y) with its waves
  // for the two phases, the eye and the simulation; none where the land has no water.
  virtual std::optional<float> water_height_at(const LandField& /*land*/,
                                               std::array<double, 2> /*phases*/,
                                               primitives::Vec3 /*eye*/, float /*x*/, float /*y*/,
                                               std::uint32_t /*simulation_size*/,
                                               float /*simulation_cell*/) {
    return std::nullopt;
  }
  // The still water level at (x, y) where the land has water there.
  virtual std::optional<float> still_water_at(const LandField& /*land*/, float /*x*/, float /*y*/) {
    return std::nullopt;
  }
  // weather::snow_share at the eye.
  virtual float snow_share(primitives::Vec3 /*eye*/) { return 0.0F; }
  // Ambience::weigh at the eye's place on the land field; none when no area weighs in.
  virtual std::optional<AmbienceWeighing> weigh_ambience(const LandField& /*land*/,
                                                         primitives::Vec3 /*eye*/) {
    return std::nullopt;
  }
  // Now::lamp: one frame lamp tinted by the weighing, in place.
  virtual void tint_lamp(const AmbienceWeighing& /*weighing*/, Lamp& /*lamp*/) {}
  // The weather's rain and snow amounts, 0 to 1.
  virtual std::array<float, 2> precipitation() { return {}; }
  // falls::frame_falls at the strength over the land field (none without one): the falls' rows
  // as the renderer takes them, far to near.
  virtual std::vector<std::byte> frame_falls(float /*strength*/, const LandField* /*land*/,
                                             primitives::Vec3 /*eye*/) {
    return {};
  }
  // Trails::step: the snow prints of the feet on the land field (none without one).
  virtual void step_trails(primitives::ServerTime /*clock*/,
                           std::span<const primitives::Vec3> /*feet*/, const LandField* /*land*/) {}
};

}  // namespace ostrel::engine
