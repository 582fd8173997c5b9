#pragma once

// The particle list and the flames as the facade reaches them each frame. The particle store,
// the flames and the fountains own their working; until they exist this stand-in carries the
// lamps and flames it is given, takes the per-frame values the facade writes, and makes
// nothing itself. Whoever needs another of their operations first adds it here.

#include <ostrel/primitives/space.hpp>
#include <ostrel/primitives/time.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace ostrel::engine {

struct Lamp;

// One flame card (48 bytes on the GPU): where it stands, how tall, its seed and reach, its
// colour (0: the flame's own) and kind (0 candle, 1 torch, 2 the third flame kind, 3 a hearth's
// body, 4 a wreath's body, 5 a body of fire, 6 one of its points, 7 a length of its trail).
struct Flame {
  primitives::Vec3 base;
  float height = 0.5F;
  std::uint32_t seed = 0;
  float reach = 1.0F;
  std::uint32_t slot = 0;
  std::uint32_t colour = 0;
  std::uint32_t points = 0;
  std::uint32_t whirl = 0;
  std::uint8_t kind = 0;
  friend bool operator==(const Flame&, const Flame&) = default;
};
inline constexpr std::size_t kFlameRecordBytes = 48;
inline constexpr std::size_t kMostFlames = 1024;

// The card's bytes as the frame's flames buffer takes them.
std::array<std::byte, kFlameRecordBytes> flame_bytes(const Flame& flame);

// A body of fire as the stand-in carries it: its ball, and the flame cards (the body's own card
// first, then its points' and its trail's) and the lamps it gives when the frame keeps it.
struct BodyOfFire {
  primitives::Vec3 centre;
  float radius = 1.0F;
  std::uint32_t slot = 0;
  std::vector<Flame> cards;
  std::vector<Lamp> lamps;
};

// What the frame's bodies of fire give: their cards and their lamps, body after body.
struct BodiesOfFire {
  std::vector<Flame> cards;
  std::vector<Lamp> lamps;
};

struct Particles {
  // The effects' extra lamps, taken by each frame.
  std::vector<Lamp> extra_lamps;
  // The effects' bodies of fire, taken by each frame.
  std::vector<BodyOfFire> bodies_of_fire;
  // What the facade writes every frame.
  std::array<float, 2> wind{};
  float gust = 0.0F;
  // Rain and snow.
  std::array<float, 2> precipitation{};
  float snow_share = 0.0F;
  float view_factor = 1.0F;
  bool flames_gathered = false;
  bool fountains_run = false;
  // The particles are drawn at all.
  bool on = false;
  // The frame's particle records.
  std::vector<std::byte> bytes;
  // The lamps of the particles collected this frame (lightning strikes, glowing sparks).
  std::vector<Lamp> particle_lamps;
  // How many particles were collected to be drawn; emptied on frames without particles.
  std::uint32_t drawn = 0;
  // The fountains' jets as their storage block: a head of count and clock, then the jets.
  std::vector<std::byte> jets;
  // What the effects spilt this frame; emptied once the jets are gathered.
  std::vector<primitives::Vec3> spills;
  // The moment and the eye of the last step, the eye of the last collection.
  primitives::ServerTime stepped_at;
  primitives::Vec3 stepped_eye;
  primitives::Vec3 collected_eye;

  // Particles::step: moves the particles on to the moment; the stand-in notes it.
  void step(primitives::ServerTime clock, primitives::Vec3 eye);
  // Particles::collect: the particles to draw round the eye inside the planes and seen; the
  // stand-in notes the eye and draws the count it was given.
  void collect(primitives::Vec3 eye, std::span<const std::array<float, 4>> planes,
               const std::function<bool(primitives::Vec3, float, std::uint32_t)>& seen);
};

using SeenTest = std::function<bool(primitives::Vec3 position, float reach, std::uint32_t slot)>;

namespace flames {

// The flames within `reach` of the eye that pass the visibility test, nearest first, at most
// `most`.
std::vector<Flame> frame_flames(std::span<const Flame> flames, primitives::Vec3 eye, float reach,
                                const SeenTest& seen, std::size_t most);

}  // namespace flames

namespace fountains {

// The frame's jets: the particle list's jets block as the renderer takes it, for the eye and the
// planes; the stand-in hands on what the list carries.
std::span<const std::byte> frame_jets(primitives::ServerTime clock, const Particles& particles,
                                      primitives::Vec3 eye,
                                      std::span<const std::array<float, 4>> planes,
                                      const SeenTest& seen);

}  // namespace fountains

namespace body_fire {

// The bodies whose ball lies within its radius + 200 of the eye, inside every plane (n·c + d ≥
// −radius) and seen, nearest first, at most `most` bodies.
BodiesOfFire frame(std::span<const BodyOfFire> bodies, std::span<const std::array<float, 4>> planes,
                   primitives::Vec3 eye, const SeenTest& seen, std::size_t most);

inline constexpr std::size_t kMostBodies = 512;

}  // namespace body_fire

}  // namespace ostrel::engine
