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

}  // namespace
}  // namespace ostrel::primitives
