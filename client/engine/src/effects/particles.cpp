#include <ostrel/engine/effects/particles.hpp>

#include <ostrel/engine/engine.hpp>

#include <algorithm>
#include <bit>
#include <cmath>

namespace ostrel::engine {

std::array<std::byte, kFlameRecordBytes> flame_bytes(const Flame& flame) {
  std::array<std::byte, kFlameRecordBytes> out{};
  const std::array<std::uint32_t, 12> words{
      std::bit_cast<std::uint32_t>(flame.base.x),
      std::bit_cast<std::uint32_t>(flame.base.y),
      std::bit_cast<std::uint32_t>(flame.base.z),
      std::bit_cast<std::uint32_t>(flame.height),
      flame.seed,
      std::bit_cast<std::uint32_t>(flame.reach),
      flame.slot,
      flame.colour,
      flame.points,
      flame.whirl,
      flame.kind,
      0,
  };
  for (std::size_t w = 0; w < words.size(); ++w) {
    for (std::size_t k = 0; k < 4; ++k) {
      out[w * 4 + k] = static_cast<std::byte>(words[w] >> (8 * k));
    }
  }
  return out;
}

namespace flames {

std::vector<Flame> frame_flames(std::span<const Flame> flames, primitives::Vec3 eye, float reach,
                                const SeenTest& seen, std::size_t most) {
  struct Near {
    float distance;
    const Flame* flame;
  };
  std::vector<Near> near;
  for (const Flame& flame : flames) {
    const float d = std::hypot(flame.base.x - eye.x, flame.base.y - eye.y, flame.base.z - eye.z);
    if (d <= reach && seen(flame.base, flame.reach, flame.slot)) {
      near.push_back({d, &flame});
    }
  }
  std::stable_sort(near.begin(), near.end(),
                   [](const Near& a, const Near& b) { return a.distance < b.distance; });
  std::vector<Flame> out;
  for (std::size_t i = 0; i < near.size() && i < most; ++i) {
    out.push_back(*near[i].flame);
  }
  return out;
}

}  // namespace flames

void Particles::step(primitives::ServerTime clock, primitives::Vec3 eye) {
  stepped_at = clock;
  stepped_eye = eye;
}

void Particles::collect(
    primitives::Vec3 eye, std::span<const std::array<float, 4>> /*planes*/,
    const std::function<bool(primitives::Vec3, float, std::uint32_t)>& /*seen*/) {
  collected_eye = eye;
}

namespace fountains {

std::span<const std::byte> frame_jets(primitives::ServerTime /*clock*/, const Particles& particles,
                                      primitives::Vec3 /*eye*/,
                                      std::span<const std::array<float, 4>> /*planes*/,
                                      const SeenTest& /*seen*/) {
  return particles.fountains_run ? std::span<const std::byte>(particles.jets)
                                 : std::span<const std::byte>{};
}

}  // namespace fountains

namespace body_fire {

BodiesOfFire frame(std::span<const BodyOfFire> bodies, std::span<const std::array<float, 4>> planes,
                   primitives::Vec3 eye, const SeenTest& seen, std::size_t most) {
  // A body is kept while its ball is within 200 of the eye beyond its own radius.
  constexpr float kBeyondBall = 200.0F;
  struct Near {
    float distance;
    const BodyOfFire* body;
  };
  std::vector<Near> near;
  for (const BodyOfFire& body : bodies) {
    const primitives::Vec3 c = body.centre;
    const float d = std::hypot(c.x - eye.x, c.y - eye.y, c.z - eye.z);
    const bool inside = std::all_of(planes.begin(), planes.end(), [&](const auto& p) {
      return p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] >= -body.radius;
    });
    if (d <= body.radius + kBeyondBall && inside && seen(c, body.radius, body.slot)) {
      near.push_back({d, &body});
    }
  }
  std::stable_sort(near.begin(), near.end(),
                   [](const Near& a, const Near& b) { return a.distance < b.distance; });
  BodiesOfFire out;
  for (std::size_t i = 0; i < near.size() && i < most; ++i) {
    const BodyOfFire& body = *near[i].body;
    out.cards.insert(out.cards.end(), body.cards.begin(), body.cards.end());
    out.lamps.insert(out.lamps.end(), body.lamps.begin(), body.lamps.end());
  }
  return out;
}

}  // namespace body_fire
}  // namespace ostrel::engine
