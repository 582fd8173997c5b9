// The eye: its directions, the look-at view, the reverse-depth projection without a far plane
// and the six culling planes, with directions that agree bit for bit with the deterministic
// maths the simulation uses.

#include <ostrel/engine/render/camera.hpp>

#include <ostrel/primitives/math.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

namespace ostrel::engine {
namespace {

using primitives::Vec3;
namespace math = primitives::math;

constexpr float kPi = std::numbers::pi_v<float>;

Vec4 clip_of(const Mat4& m, Vec3 p) {
  return transform(m, Vec4{p.x, p.y, p.z, 1.0F});
}

float plane_value(const Vec4& plane, Vec3 p) {
  return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
}

Camera eye(float yaw, float pitch) {
  Camera camera;
  camera.position = {3.0F, 5.0F, 2.0F};
  camera.yaw = yaw;
  camera.pitch = pitch;
  camera.fov = 1.2F;
  camera.near = 0.25F;
  camera.far = 100.0F;
  return camera;
}

TEST(Camera, DirectionsFromYawAndPitch) {
  struct Case {
    float yaw;
    float pitch;
    Vec3 forward;
    Vec3 right;
  };
  const std::vector<Case> cases = {
      {0.0F, 0.0F, {0.0F, 1.0F, 0.0F}, {1.0F, 0.0F, 0.0F}},
      {kPi / 2, 0.0F, {-1.0F, 0.0F, 0.0F}, {0.0F, 1.0F, 0.0F}},
      {kPi, 0.0F, {0.0F, -1.0F, 0.0F}, {-1.0F, 0.0F, 0.0F}},
      // Pitch tilts forward up and leaves right horizontal.
      {0.0F, kPi / 6, {0.0F, std::sqrt(3.0F) / 2, 0.5F}, {1.0F, 0.0F, 0.0F}},
  };
  for (const Case& c : cases) {
    const Camera camera = eye(c.yaw, c.pitch);
    const Vec3 f = camera.forward();
    const Vec3 r = camera.right();
    EXPECT_NEAR(f.x, c.forward.x, 1e-6) << c.yaw << " " << c.pitch;
    EXPECT_NEAR(f.y, c.forward.y, 1e-6) << c.yaw << " " << c.pitch;
    EXPECT_NEAR(f.z, c.forward.z, 1e-6) << c.yaw << " " << c.pitch;
    EXPECT_NEAR(r.x, c.right.x, 1e-6) << c.yaw;
    EXPECT_NEAR(r.y, c.right.y, 1e-6) << c.yaw;
    EXPECT_EQ(r.z, 0.0F);
  }
  // Straight ahead at yaw 0 is exactly +y.
  EXPECT_EQ(eye(0.0F, 0.0F).forward(), (Vec3{-0.0F, 1.0F, 0.0F}));
}

TEST(Camera, ForwardHasTheBitsOfTheSimulationsSineAndCosine) {
  for (const float yaw : {0.3F, -1.7F, 2.9F, 12.5F}) {
    for (const float pitch : {0.0F, 0.41F, -1.2F}) {
      const Vec3 f = eye(yaw, pitch).forward();
      const float cos_pitch = math::cosf(pitch);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(f.x),
                std::bit_cast<std::uint32_t>(-math::sinf(yaw) * cos_pitch));
      EXPECT_EQ(std::bit_cast<std::uint32_t>(f.y),
                std::bit_cast<std::uint32_t>(math::cosf(yaw) * cos_pitch));
      EXPECT_EQ(std::bit_cast<std::uint32_t>(f.z), std::bit_cast<std::uint32_t>(math::sinf(pitch)));
    }
  }
}

TEST(Camera, ViewPutsTheEyeAtTheOriginLookingDownMinusZ) {
  const Camera camera = eye(0.7F, 0.3F);
  const Mat4 view = camera.view();
  const Vec3 p = camera.position;
  const Vec3 f = camera.forward();
  const Vec3 r = camera.right();
  const Vec4 at_eye = clip_of(view, p);
  const Vec4 ahead = clip_of(view, {p.x + f.x, p.y + f.y, p.z + f.z});
  const Vec4 aside = clip_of(view, {p.x + r.x, p.y + r.y, p.z + r.z});
  const Vec4 expected[] = {{0, 0, 0, 1}, {0, 0, -1, 1}, {1, 0, 0, 1}};
  const Vec4 got[] = {at_eye, ahead, aside};
  for (int k = 0; k < 3; ++k) {
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(got[k][i], expected[k][i], 1e-5) << k << " " << i;
    }
  }
  // The last row is (0, 0, 0, 1).
  EXPECT_EQ(row(view, 3), (Vec4{0, 0, 0, 1}));
}

TEST(Camera, ReverseDepthWithoutAFarPlane) {
  const Camera camera = eye(0.0F, 0.0F);
  const Mat4 m = camera.view_projection(16.0F / 9.0F);
  const Vec3 p = camera.position;
  // Ten units ahead: depth near / 10 at the centre of the screen.
  const Vec4 ahead = clip_of(m, {p.x, p.y + 10.0F, p.z});
  EXPECT_FLOAT_EQ(ahead[2] / ahead[3], camera.near / 10.0F);
  EXPECT_FLOAT_EQ(ahead[3], 10.0F);
  EXPECT_NEAR(ahead[0] / ahead[3], 0.0F, 1e-7);
  EXPECT_NEAR(ahead[1] / ahead[3], 0.0F, 1e-7);
  // At the near plane the depth is 1; far away it falls toward 0 but stays positive.
  const Vec4 at_near = clip_of(m, {p.x, p.y + camera.near, p.z});
  EXPECT_FLOAT_EQ(at_near[2] / at_near[3], 1.0F);
  const Vec4 very_far = clip_of(m, {p.x, p.y + 1e7F, p.z});
  EXPECT_GT(very_far[2] / very_far[3], 0.0F);
  EXPECT_LT(very_far[2] / very_far[3], 1e-7F);
  // The edges of the field of view: the top at tan(fov / 2), the right at that times the aspect.
  const float t = std::tan(camera.fov / 2);
  const Vec4 top = clip_of(m, {p.x, p.y + 10.0F, p.z + 10.0F * t});
  EXPECT_NEAR(top[1] / top[3], 1.0F, 1e-5);
  const Vec4 right_edge = clip_of(m, {p.x + 10.0F * t * 16.0F / 9.0F, p.y + 10.0F, p.z});
  EXPECT_NEAR(right_edge[0] / right_edge[3], 1.0F, 1e-5);
}

TEST(Camera, FrustumPlanesInOrderWithThePointAtFarInside) {
  const Camera camera = eye(0.0F, 0.0F);
  const auto planes = camera.frustum(1.5F);
  const Vec3 p = camera.position;
  for (std::size_t i = 0; i < 5; ++i) {
    const float length = std::hypot(planes[i][0], planes[i][1], planes[i][2]);
    EXPECT_NEAR(length, 1.0F, 1e-6) << i;
  }
  struct Case {
    const char* what;
    Vec3 point;
    // Which planes it is outside of; empty: inside all six.
    std::vector<std::size_t> outside;
  };
  const float t = std::tan(camera.fov / 2);
  const std::vector<Case> cases = {
      {"ahead", {p.x, p.y + 20.0F, p.z}, {}},
      {"exactly at far", {p.x, p.y + camera.far, p.z}, {}},
      {"just past far", {p.x, p.y + camera.far + 0.01F, p.z}, {5}},
      // Behind the eye a point is outside the side planes too: they meet at the eye.
      {"behind", {p.x, p.y - 1.0F, p.z}, {0, 1, 2, 3, 4}},
      {"nearer than near", {p.x, p.y + 0.1F, p.z}, {4}},
      {"far left", {p.x - 50.0F, p.y + 10.0F, p.z}, {0}},
      {"far right", {p.x + 50.0F, p.y + 10.0F, p.z}, {1}},
      {"below", {p.x, p.y + 10.0F, p.z - 20.0F * t}, {2}},
      {"above", {p.x, p.y + 10.0F, p.z + 20.0F * t}, {3}},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < 6; ++i) {
      const bool out = std::find(c.outside.begin(), c.outside.end(), i) != c.outside.end();
      EXPECT_EQ(plane_value(planes[i], c.point) < 0.0F, out) << c.what << ", plane " << i;
    }
  }
  // A point at exactly the far distance lies on the far plane.
  EXPECT_EQ(plane_value(planes[5], {p.x, p.y + camera.far, p.z}), 0.0F);
}

TEST(Linear, InverseUndoesTheViewProjection) {
  const Mat4 m = eye(0.9F, -0.2F).view_projection(1.3F);
  const Mat4 product = multiply(m, inverse(m));
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(at(product, r, c), r == c ? 1.0F : 0.0F, 1e-5) << r << " " << c;
    }
  }
  EXPECT_EQ(inverse(Mat4{}), Mat4{});
}

}  // namespace
}  // namespace ostrel::engine
