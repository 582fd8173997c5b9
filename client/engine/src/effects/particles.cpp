#include <ostrel/engine/effects/particles.hpp>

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
}  // namespace ostrel::engine
