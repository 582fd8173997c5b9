#pragma once

// The plane of a polygon's vertices, shared by `make_plane_in` and the land's triangles, which
// compute theirs in one pass over fixed-size vertex arrays.

#include <ostrel/physics/geometry.hpp>

#include <cmath>
#include <cstddef>
#include <optional>
#include <span>

namespace ostrel::physics::detail {

// The plane the vertices give, or none when they give no usable one (see `Polygon`).
template <std::size_t Extent>
inline std::optional<Plane> plane_of(std::span<const Vec3, Extent> v) {
  const std::size_t n = v.size();
  if (n < 3) {
    return std::nullopt;
  }
  const Vec3& p0 = v[0];
  double sum_x = 0.0;
  double sum_y = 0.0;
  float sum_z = 0.0F;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const Vec3& pi = v[i];
    const Vec3& pj = v[i + 1];
    const auto ax = static_cast<double>(pi.x - p0.x);
    const auto ay = static_cast<double>(pi.y - p0.y);
    const double az = static_cast<double>(pi.z) - static_cast<double>(p0.z);
    const double bx = static_cast<double>(pj.x) - static_cast<double>(p0.x);
    const double by = static_cast<double>(pj.y) - static_cast<double>(p0.y);
    const double bz = static_cast<double>(pj.z) - static_cast<double>(p0.z);
    const double cx = ay * bz - az * by;
    const double cy = az * bx - ax * bz;
    const double cz = ax * by - ay * bx;
    sum_x += static_cast<double>(static_cast<float>(cx));
    sum_y += static_cast<double>(static_cast<float>(cy));
    sum_z = static_cast<float>(static_cast<double>(sum_z) + cz);
  }
  const auto z = static_cast<double>(sum_z);
  const double length = std::sqrt((z * z + sum_y * sum_y) + sum_x * sum_x);
  if (!(length > 0.0) || !std::isfinite(length)) {
    return std::nullopt;
  }
  const double k = 1.0 / length;
  const auto k_single = static_cast<double>(static_cast<float>(k));
  const Vec3 normal{static_cast<float>(sum_x * k), static_cast<float>(sum_y * k_single),
                    static_cast<float>(z * k_single)};
  double sum_d = 0.0;
  for (const Vec3& p : v) {
    sum_d += (static_cast<double>(normal.x) * p.x + static_cast<double>(normal.y) * p.y) +
             static_cast<double>(normal.z) * p.z;
  }
  const auto d = static_cast<float>(-sum_d / static_cast<double>(n));
  if (!std::isfinite(normal.x) || !std::isfinite(normal.y) || !std::isfinite(normal.z) ||
      !std::isfinite(d)) {
    return std::nullopt;
  }
  return Plane{normal, d};
}

}  // namespace ostrel::physics::detail
