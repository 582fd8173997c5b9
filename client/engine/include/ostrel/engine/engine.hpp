#pragma once

// The renderer's facade, owned and driven by the scene bridge: the GPU device, the scene store,
// the material table, the world renderer, the cell graph of the interiors and the world that is
// drawn but not stored as instances (lamps, feet, the land). Each frame `render_with` uploads
// what changed, walks the interiors' portals, gathers the lamps round the eye and hands the
// frame to the renderer. Beside it: emptying the drawn world, re-centring render space, and the
// picture from above for the radar, which arrives frames later without the frame waiting.
//
// Threads: every operation runs on the thread that owns the scene bridge's renderer.

#include <ostrel/engine/effects/particles.hpp>
#include <ostrel/engine/environment/far_terrain.hpp>
#include <ostrel/engine/environment/land_field.hpp>
#include <ostrel/engine/environment/sky_light.hpp>
#include <ostrel/engine/render/camera.hpp>
#include <ostrel/engine/render/error.hpp>
#include <ostrel/engine/render/gpu.hpp>
#include <ostrel/engine/render/renderer.hpp>
#include <ostrel/engine/store/materials.hpp>
#include <ostrel/engine/store/pool_counts.hpp>
#include <ostrel/engine/store/scene.hpp>
#include <ostrel/engine/world/frame_world.hpp>

#include <ostrel/primitives/space.hpp>
#include <ostrel/primitives/time.hpp>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ostrel::engine {

// --- pool sizes ------------------------------------------------------------------------------

enum class GpuClass : std::uint8_t { Discrete, Integrated };

// The sizes the scene bridge makes the engine with; an integrated GPU gets smaller vertex,
// index and visible pools.
PoolCounts bridge_pool_counts(GpuClass gpu);

// --- the interiors' cell graph ---------------------------------------------------------------

// A room's bounding box in render space.
struct RoomBox {
  primitives::Vec3 min;
  primitives::Vec3 max;
  friend bool operator==(const RoomBox&, const RoomBox&) = default;
};
// The frame's lamps carry at most this many room boxes.
inline constexpr std::size_t kMostRoomBoxes = 1024;

// The screen rectangles of a portal walk: slot 0 the outdoors, slot c ≥ 1 cell c − 1; each
// (x0, y0, x1, y1) in normalised device coordinates, empty when x0 ≥ x1 or y0 ≥ y1.
struct CellWalk {
  std::vector<glm::vec4> rects;
  std::optional<std::uint32_t> eye_slot;
};

inline constexpr glm::vec4 kFullScreen{-1.0F, -1.0F, 1.0F, 1.0F};

constexpr bool empty_rect(const glm::vec4& r) {
  return r.x >= r.z || r.y >= r.w;
}

// The interiors as the renderer walks them. The world streamer's graph implements it; without
// interiors every view is of the outdoors.
class CellGraph {
 public:
  virtual ~CellGraph() = default;
  virtual CellWalk visibility(std::optional<std::uint32_t> cell, primitives::Vec3 position,
                              float far, const glm::mat4& view_proj, float size_factor) const;
  // The slot a thing at the position is in, from its hint.
  virtual std::uint32_t cell_near(std::uint32_t hint, primitives::Vec3 position) const;
  // The rooms a lamp at the position with the reach lights (at most 24), by slot.
  virtual std::vector<std::uint32_t> lamp_rooms(std::uint32_t slot, primitives::Vec3 position,
                                                float reach) const;
  // The box of the room at slot c ≥ 1; none for the outdoors or a slot past the cells.
  virtual std::optional<RoomBox> room_box(std::uint32_t slot) const;
  // Whether the eye's cell sees the sky.
  virtual bool sees_outside(std::uint32_t slot) const;
  virtual void translate(primitives::Vec3 shift);
};

// --- lamps -----------------------------------------------------------------------------------

// The world's lamp as the facade gathers it; `bytes` packs it as the frame lamps take it.
struct Lamp {
  primitives::Vec3 position;
  primitives::Vec3 drawn;
  float radius = 10.0F;
  primitives::Vec3 spread;
  std::uint32_t slot = 0;
  std::uint32_t slot_hint = 0;
  std::uint32_t id = 0;
  bool placed = false;
  bool no_tint = false;
  bool shadowed = false;
  std::uint8_t kind = 0;
  // Kind 7's further strength.
  float strength = 0.0F;
  Rgb colour{1.0F, 1.0F, 1.0F};
  float intensity = 1.0F;

  // The radius plus the length of the spread.
  float reach() const;
  friend bool operator==(const Lamp&, const Lamp&) = default;
};

namespace lamps {

// The identity of a lamp at a drawn position: the position × 10 rounded half away from zero,
// hashed in wrapping 32-bit arithmetic to 24 bits.
std::uint32_t identity(primitives::Vec3 drawn);

// The 64-byte frame record of a lamp.
std::array<std::byte, kLampRecordBytes> lamp_bytes(const Lamp& lamp, std::uint32_t rooms_first,
                                                   std::uint32_t rooms_count);

inline constexpr std::size_t kMostNear = 32;

// The 64-byte record of a room box among the frame lamps: its least corner where a lamp's
// position is, a reach of 0, its greatest corner where a lamp's colour is.
std::array<std::byte, kLampRecordBytes> room_box_bytes(const RoomBox& box);

// The near lamps nearest first, at most 32; beyond 32, each kept one scaled by
// clamp((D − d) / f, 0, 1) in colour and intensity (kind 7 also in its strength), D the 33rd's
// distance and f = max(0.25 D, 0.001).
std::vector<Lamp> keep_nearest(std::vector<Lamp> near, primitives::Vec3 eye);

}  // namespace lamps

namespace ambience {

// The sky record as the weighing changes it: the sun's colour s toward the tint t as
// (1 − w) s + w (t / 0.2158605) L(s), L the luminance; every other colour (the ambient, sky and
// fog colours and the sky's light) darkened channel by channel by (1 − w) + w (1 − a) k.
SkyLight weighed_sky(SkyLight sky, const AmbienceWeighing& weighing);

// The colour word of the flames without one of their own for the ambience's flame colour c at
// weight w: ((1 − w) + w c.r, 0.42 (1 − w) + w c.g, 0.1 (1 − w) + w c.b) over its greatest
// channel, as bytes r + 256 g + 65,536 b, at least 1.
std::uint32_t flame_word(Rgb c, float w);

}  // namespace ambience

// What the visibility test reads of the frame: the walk's rectangles and the rooms' boxes.
struct Seen {
  std::span<const glm::vec4> rects;
  const CellGraph* cells = nullptr;

  // The thing at the position with the reach in the slot is seen: its slot's rectangle is not
  // empty, or its reach sphere touches a seen room's box.
  bool sees(primitives::Vec3 position, float reach, std::uint32_t slot) const;
};

// --- the facade ------------------------------------------------------------------------------

// The flames' reach from the eye: 150 × max(factor, 1), or 600 for a factor of 0 or less.
float flame_reach(float view_distance);
// The view-distance factor as the particles take it: 4 for 0 or less, else at least 1.
float particle_view_factor(float view_distance);
// The particles' wind along the day share's angle a: (0.55 + 0.25 sin 3a) × (cos a, sin a).
std::array<float, 2> particle_wind(float day_share);

// How strongly the falls run: (1 − clamp(max(rain, snow), 0, 1)) × (1 for a sky of kind 0 or 1,
// else 0) × s((e − 0.5) / 0.4) × s((g − 0.02) / 0.1), each held in 0 … 1, with s(x) = x²(3 − 2x),
// e the height toward the sun and g the daylight; the precipitation is (rain, snow).
float falls_strength(const SkyLight& sky, std::array<float, 2> precipitation);

// The ground grid as last built: where, from how many triangles, and its generation.
struct GroundGridCache {
  bool valid = false;
  primitives::Vec3 eye;
  std::size_t triangles = 0;
  std::vector<std::uint32_t> grid;
  std::uint64_t generation = 0;
};
// Rebuilt after 16 units of movement across the ground or a change of the triangles.
inline constexpr float kGridMove = 16.0F;

struct SnowShareCache {
  primitives::Vec3 eye;
  std::uint32_t frames = 0;
  float value = 0.0F;
};
// Worked out again after 8 units of movement or 60 frames.
inline constexpr float kSnowMove = 8.0F;
inline constexpr std::uint32_t kSnowFrames = 59;
// Feet farther across the ground from the eye get no water lift.
inline constexpr float kLiftReach = 40.0F;

// The water's two wave phases at the clock, each wrapped into 0 … 2π.
std::array<double, 2> wave_phases(primitives::ServerTime clock);
// The water simulation's size and cell for the water level setting: 384, 192 or 0 cells of
// 0.75 × 2^min(L, 5).
struct WaterSimulation {
  std::uint32_t size = 0;
  float cell = 0.0F;
  friend bool operator==(const WaterSimulation&, const WaterSimulation&) = default;
};
WaterSimulation water_simulation(std::uint32_t level);

// The picture from above asked for: its centre and the height it is focused on in render
// space, the ground's width it spans and its side in pixels.
struct AboveRequest {
  float x = 0.0F;
  float y = 0.0F;
  float ground = 0.0F;
  float extent = 0.0F;
  std::uint32_t size = 0;
};

struct AbovePixels {
  float x = 0.0F;
  float y = 0.0F;
  float ground = 0.0F;
  float extent = 0.0F;
  std::uint32_t size = 0;
  // size × size RGBA pixels, rows top to bottom.
  std::vector<std::byte> pixels;
};

// The camera of a picture from above.
Camera above_camera(const AboveRequest& request);

// A read-back of the picture in flight.
struct AbovePending {
  gpu::Buffer buffer;
  // Set once the buffer is mapped, or once the mapping failed (then `failed` is set too).
  std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> failed = std::make_shared<std::atomic<bool>>(false);
  AboveRequest request;
  std::uint64_t padded_row = 0;
};

struct Above {
  Renderer renderer;
  std::optional<std::uint64_t> land_generation;
  gpu::Texture picture;
  gpu::TextureView picture_view;
  std::optional<AbovePending> pending;
};

// A frame's gathering: the record for the renderer, whose lamp and flame spans point into the
// lists beside it (moving the gathering keeps them).
struct FrameGathering {
  std::vector<std::byte> lamps;
  std::vector<std::byte> flames;
  std::vector<std::byte> falls;
  std::vector<std::byte> jets;
  RenderInputs inputs;
};

class Engine {
 public:
  static std::expected<Engine, EngineError> create(Gpu gpu, const PoolCounts& counts,
                                                   gpu::TextureFormat output_format,
                                                   RendererOptions options = {});

  // The material table's and the scene store's changes.
  std::expected<void, EngineError> upload();
  // One world frame into the output.
  std::expected<void, EngineError> render_with(const Camera& camera, const SkyLight& sky,
                                               const gpu::TextureView& output, std::uint32_t width,
                                               std::uint32_t height);
  // The drawn water's height at (x, y) with its waves, none without land.
  std::optional<float> water_surface_at(primitives::Vec3 eye, float x, float y);
  // Per foot: how far the water's surface stands over its still level, for feet within 40
  // units of the eye across the ground; 0 elsewhere.
  std::vector<float> water_lifts(primitives::Vec3 eye);
  // The processor's share of a frame after the uploads: the portal walk (its rectangles
  // written to the scene store), the lamps, flames and effects round the eye and the caches.
  std::expected<FrameGathering, EngineError> gather(const Camera& camera, const SkyLight& sky,
                                                    std::uint32_t width, std::uint32_t height);
  // The drawn world emptied: what construction left, with the meshes and pipelines kept.
  void clear_world();
  // Render space moved by the shift.
  std::expected<void, EngineError> translate(primitives::Vec3 shift);

  // Starts a picture from above: false when the size is 0 or a picture is still pending.
  std::expected<bool, EngineError> draw_above(const AboveRequest& request, const SkyLight& sky);
  // The finished picture, once; never waits.
  std::optional<AbovePixels> take_above();
  void drop_above() { above_.reset(); }
  const std::optional<Above>& above() const { return above_; }
  // For tests of a failed mapping: the pending read-back's completion as the GPU would give it.
  void complete_above_for_testing(bool mapped);

  Gpu gpu;
  Scene scene;
  MaterialTable materials;
  Renderer renderer;
  std::unique_ptr<CellGraph> cells = std::make_unique<CellGraph>();
  std::unique_ptr<FrameWorld> world = std::make_unique<FrameWorld>();
  std::shared_ptr<const FarTerrain> far;
  Particles particles;
  std::vector<Flame> flames;
  // The world's own bodies of fire; the effects' come through the particle list.
  std::vector<BodyOfFire> bodies_of_fire;
  std::vector<GroundTriangle> ground_tris;
  GroundGridCache ground_grid;
  std::optional<SnowShareCache> snow_share;
  CellWalk walk{{kFullScreen}, std::nullopt};
  std::vector<Lamp> lamps;
  std::vector<primitives::Vec3> feet;
  std::optional<LandField> land;
  std::uint64_t land_generation = 0;
  // The water level setting: 0 the finest simulation.
  std::uint32_t water_level = 0;

  // What the last frame gathered.
  std::vector<Lamp> frame_lamps;
  std::vector<Lamp> near_lamps;
  std::vector<Flame> frame_flames;
  // Per frame lamp, the first of its room boxes (counted from the first lamp record) and how
  // many; (0, 0) lights everywhere.
  std::vector<std::array<std::uint32_t, 2>> frame_lamp_rooms;
  std::vector<RoomBox> room_boxes;
  // The ambience the eye stood in, none without one.
  std::optional<AmbienceWeighing> ambience_now;
  std::vector<float> frame_water_lifts;
  float aspect = 1.0F;
  bool outside_seen = true;

 private:
  Engine(Gpu gpu, Scene scene, MaterialTable materials, Renderer renderer);
  void gather_lamps(const Camera& camera, float aspect, std::span<const Lamp> fire_lamps);
  void gather_rooms();
  void gather_flames(const Camera& camera, std::span<const Flame> fire_cards);
  void tint_by_ambience();
  void refresh_caches(const Camera& camera);

  std::optional<Above> above_;
};

}  // namespace ostrel::engine
