#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/shape.hpp>

#include <gtest/gtest.h>

namespace ostrel::primitives {
namespace {

TEST(Shape, DiagnosticForms) {
  EXPECT_EQ(to_form(Sphere{Vec3{1, 2, 3}, 0.5F}),
            "Sphere { center: Vec3 { x: 1.0, y: 2.0, z: 3.0 }, radius: 0.5 }");
  EXPECT_EQ(to_form(CylSphere{Vec3{0, 0, -1}, 0.25F, 1.75F}),
            "CylSphere { low_pt: Vec3 { x: 0.0, y: 0.0, z: -1.0 }, radius: 0.25, height: 1.75 }");
  EXPECT_EQ(to_form(Plane{Vec3{0, 0, 1}, -12.5F}),
            "Plane { normal: Vec3 { x: 0.0, y: 0.0, z: 1.0 }, d: -12.5 }");
  EXPECT_EQ(to_form(BBox{Vec3{-1, -2, -3}, Vec3{1, 2, 3}}),
            "BBox { min: Vec3 { x: -1.0, y: -2.0, z: -3.0 }, max: Vec3 { x: 1.0, y: 2.0, z: 3.0 } "
            "}");
  EXPECT_EQ(to_form(Quat{0.70710677F, 0, 0, -0.70710677F}),
            "Quat { w: 0.70710677, x: 0.0, y: 0.0, z: -0.70710677 }");
}

TEST(Vec3, ArithmeticRoundsEachStep) {
  EXPECT_EQ((Vec3{1, 2, 3} + Vec3{0.5F, -2, 1}), (Vec3{1.5F, 0, 4}));
  EXPECT_EQ((Vec3{1, 2, 3} - Vec3{0.5F, -2, 1}), (Vec3{0.5F, 4, 2}));
  EXPECT_EQ((Vec3{1, 2, 3} * 2.0F), (Vec3{2, 4, 6}));
  EXPECT_EQ(dot(Vec3{1, 2, 3}, Vec3{4, 5, 6}), 32.0F);
  EXPECT_EQ(length(Vec3{3, 4, 12}), 13.0F);
  // Left to right: 1e8 + 1 is lost before the -1e8 comes in.
  EXPECT_EQ(dot(Vec3{1e8F, 1, -1e8F}, Vec3{1, 1, 1}), 0.0F);
}

}  // namespace
}  // namespace ostrel::primitives
