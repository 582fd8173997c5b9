#include <ostrel/engine/render/camera.hpp>

#include <ostrel/primitives/math.hpp>

#include <algorithm>
#include <cmath>

namespace ostrel::engine {

namespace math = primitives::math;
using primitives::Vec3;

namespace {

Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 normalise(Vec3 v) {
  const float length = std::sqrt(primitives::dot(v, v));
  return {v.x / length, v.y / length, v.z / length};
}

Vec4 add(const Vec4& a, const Vec4& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]};
}

Vec4 subtract(const Vec4& a, const Vec4& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]};
}

Vec4 unit_plane(const Vec4& p) {
  const float length = std::max(std::sqrt((p[0] * p[0] + p[1] * p[1]) + p[2] * p[2]), 1e-12F);
  return {p[0] / length, p[1] / length, p[2] / length, p[3] / length};
}

}  // namespace

Vec3 Camera::forward() const {
  const float cos_pitch = math::cosf(pitch);
  return {-math::sinf(yaw) * cos_pitch, math::cosf(yaw) * cos_pitch, math::sinf(pitch)};
}

Vec3 Camera::right() const {
  return {math::cosf(yaw), math::sinf(yaw), 0.0F};
}

Mat4 Camera::view() const {
  const Vec3 f = forward();
  const Vec3 s = normalise(cross(f, Vec3{0.0F, 0.0F, 1.0F}));
  const Vec3 u = cross(s, f);
  const Vec3 p = position;
  // Column-major: element (row r, column c) at 4c + r.
  return Mat4{s.x,
              u.x,
              -f.x,
              0.0F,
              s.y,
              u.y,
              -f.y,
              0.0F,
              s.z,
              u.z,
              -f.z,
              0.0F,
              -primitives::dot(s, p),
              -primitives::dot(u, p),
              primitives::dot(f, p),
              1.0F};
}

Mat4 Camera::view_projection(float aspect) const {
  const float t = math::tanf(fov * 0.5F);
  const float y_scale = 1.0F / t;
  const float x_scale = y_scale / aspect;
  // clip x = x_scale × view x, clip y = y_scale × view y, clip z = near, clip w = -view z.
  const Mat4 projection{x_scale, 0.0F, 0.0F, 0.0F,  0.0F, y_scale, 0.0F, 0.0F,
                        0.0F,    0.0F, 0.0F, -1.0F, 0.0F, 0.0F,    near, 0.0F};
  return multiply(projection, view());
}

std::array<Vec4, 6> Camera::frustum(float aspect) const {
  const Mat4 m = view_projection(aspect);
  const Vec4 r0 = row(m, 0);
  const Vec4 r1 = row(m, 1);
  const Vec4 r2 = row(m, 2);
  const Vec4 r3 = row(m, 3);
  const Vec3 f = forward();
  return {unit_plane(add(r3, r0)),      unit_plane(subtract(r3, r0)),
          unit_plane(add(r3, r1)),      unit_plane(subtract(r3, r1)),
          unit_plane(subtract(r3, r2)), Vec4{-f.x, -f.y, -f.z, far + primitives::dot(f, position)}};
}

}  // namespace ostrel::engine
