#pragma once

// The eye of the drawn world as the renderer receives it each frame: where it stands in render
// space, which way it looks, its field of view and its near and far distances, and the cell the
// simulation places it in. The world is right-handed with z up.
//
// The view is a right-handed look-at; the projection has reversed depth (1 at the near plane,
// falling toward 0 at infinity) and no far plane. Sine, cosine and the tangent of half the
// field of view come from the deterministic maths of the primitives, so that the eye's
// directions agree bit for bit with the simulation's on every machine.

#include <ostrel/engine/render/linear.hpp>

#include <ostrel/primitives/space.hpp>

#include <array>
#include <cstdint>
#include <optional>

namespace ostrel::engine {

struct Camera {
  // The eye's cell; a low half of 0x100 or more names an interior cell.
  std::optional<std::uint32_t> cell;
  // Render space.
  primitives::Vec3 position;
  // Radians; 0 looks along +y and a positive yaw turns toward -x.
  float yaw = 0.0F;
  // Radians above the horizontal; the caller keeps it strictly inside (-pi/2, pi/2).
  float pitch = 0.0F;
  // The vertical field of view, radians.
  float fov = 1.0F;
  float near = 0.1F;
  // The view distance used for culling; the projection has no far plane.
  float far = 1000.0F;

  // (-sin yaw cos pitch, cos yaw cos pitch, sin pitch).
  primitives::Vec3 forward() const;
  // (cos yaw, sin yaw, 0): horizontal whatever the pitch.
  primitives::Vec3 right() const;
  // World to view: rows (s, -s.p), (u, -u.p), (-f, f.p), (0, 0, 0, 1) with
  // s = normalise(f x z), u = s x f.
  Mat4 view() const;
  // Projection × view for an output aspect (width / height).
  Mat4 view_projection(float aspect) const;
  // Left, right, bottom, top, near and far, each (nx, ny, nz, d) with a point inside when
  // n.p + d >= 0.
  std::array<Vec4, 6> frustum(float aspect) const;
};

}  // namespace ostrel::engine
