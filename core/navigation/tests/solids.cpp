#include "land_fixture.hpp"

#include <ostrel/navigation/agent.hpp>
#include <ostrel/navigation/grid.hpp>
#include <ostrel/navigation/solids.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ostrel::navigation {
namespace {

using primitives::Quat;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(Agent, TestHeightsAddTheHeadOnlyBelowIt) {
  const Agent agent;
  const auto low = agent.test_heights(0.6F);
  ASSERT_EQ(low.count, 2U);
  EXPECT_FLOAT_EQ(low.heights[0], 1.075F);
  EXPECT_FLOAT_EQ(low.heights[1], 1.35F);
  const auto high = agent.test_heights(0.9F);
  ASSERT_EQ(high.count, 1U);
  EXPECT_FLOAT_EQ(high.heights[0], 1.375F);
  // 0.874 + 0.475 = 1.349 is not below 1.35 - 0.001 either.
  EXPECT_EQ(agent.test_heights(0.8745F).count, 1U);
  EXPECT_EQ(agent.test_heights(0.87F).count, 2U);
}

TEST(Grid, FloatToIntegerStepsSaturate) {
  struct Case {
    float v;
    std::int32_t want;
  };
  const Case cases[] = {
      {2.9F, 2},
      {-0.5F, -1},
      {-2.0F, -2},
      {0.0F, 0},
      {kNaN, kSaturated},
      {kInf, kSaturated},
      {-kInf, kSaturated},
      {3.0e9F, kSaturated},
      {-3.0e9F, kSaturated},
      {2147483520.0F, 2147483520},
      {-2147483648.0F, -2147483647 - 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(floor_i32(c.v), c.want) << c.v;
  }
}

TEST(Grid, HalfwayBetweenColumnsRoundsUp) {
  EXPECT_EQ(round_column(0.375F, 0.25F), 2);  // 1.5 columns
  EXPECT_EQ(round_column(0.374F, 0.25F), 1);
  EXPECT_EQ(round_column(-0.125F, 0.25F), 0);  // -0.5 columns
  EXPECT_EQ(round_column(-0.126F, 0.25F), -1);
  EXPECT_EQ(round_column(kNaN, 0.25F), kSaturated);
}

TEST(Grid, TotalOrderPutsNegativeZeroAndNaNInPlace) {
  const float ordered[] = {-kNaN, -kInf, -1.0F, -0.0F, 0.0F, 1e-30F, 1.0F, kInf, kNaN};
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    EXPECT_TRUE(total_less(ordered[i], ordered[i + 1])) << i;
    EXPECT_FALSE(total_less(ordered[i + 1], ordered[i])) << i;
  }
}

TEST(Grid, HasherSeparatesSwappedAndSignedKeys) {
  const GridHasher h;
  EXPECT_NE(h({1, 2}), h({2, 1}));
  EXPECT_NE(h({-1, 0}), h({1, 0}));
  EXPECT_EQ(h({-5, 7}), h({-5, 7}));
}

TEST(Poly, DegenerateVertexListsGiveNoPolygon) {
  EXPECT_FALSE(Poly::make({{0, 0, 0}, {1, 0, 0}}));
  EXPECT_FALSE(Poly::make({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}));
  EXPECT_FALSE(Poly::make({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
  EXPECT_FALSE(Poly::make({{kNaN, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
}

TEST(Poly, CounterClockwiseSquareFacesUpWithItsPlaneAndBox) {
  const auto square = Poly::make({{0, 0, 3}, {2, 0, 3}, {2, 2, 3}, {0, 2, 3}});
  ASSERT_TRUE(square);
  EXPECT_EQ(square->normal, (Vec3{0, 0, 1}));
  EXPECT_FLOAT_EQ(square->d, -3.0F);
  EXPECT_EQ(square->min, (Vec3{0, 0, 3}));
  EXPECT_EQ(square->max, (Vec3{2, 2, 3}));
  const auto clockwise = Poly::make({{0, 0, 3}, {0, 2, 3}, {2, 2, 3}, {2, 0, 3}});
  ASSERT_TRUE(clockwise);
  EXPECT_EQ(clockwise->normal, (Vec3{0, 0, -1}));
}

TEST(Shape, SquaredDistances) {
  const Shape square{*Poly::make({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}})};
  const Shape sphere{Sphere{{5, 5, 5}, 1.0F}};
  const Shape cylinder{Cylinder{{0, 0, 1}, 0.5F, 2.0F}};
  struct Case {
    const Shape* shape;
    Vec3 p;
    float want;
  };
  const Case cases[] = {
      {&square, {1, 1, 2}, 4.0F},        // above the middle
      {&square, {1, 1, 0}, 0.0F},        // on it
      {&square, {3, 1, 0}, 1.0F},        // beside the east edge
      {&square, {3, 3, 1}, 3.0F},        // off the corner, above: 1 + 1 + 1
      {&square, {1, -2, 2}, 8.0F},       // beside the south edge, above: 4 + 4
      {&sphere, {6, 5, 5}, 0.0F},        // on the surface
      {&sphere, {5.2F, 5, 5}, 0.0F},     // inside
      {&sphere, {8, 5, 5}, 4.0F},        // 2 outside
      {&cylinder, {0, 0, 4}, 1.0F},      // 1 above the top on the axis
      {&cylinder, {0, 0, 2}, 0.0F},      // inside
      {&cylinder, {1.5F, 0, 2}, 1.0F},   // 1 beside the side
      {&cylinder, {1.5F, 0, -1}, 5.0F},  // beside and 2 below the base
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.shape->dist_sq(c.p), c.want, 1e-5F) << c.p.x << " " << c.p.y << " " << c.p.z;
  }
}

TEST(SolidIndex, ShapesAreBucketedOverTheirPaddedExtent) {
  SolidIndex index(0.6F);
  index.push(Shape{Sphere{{1, 1, 0}, 0.5F}}, Owner{Owner::Kind::Object, 1});
  // Extent 0.5 .. 1.5 widened to -0.1 .. 2.1: buckets -1 .. 1 on both axes.
  EXPECT_EQ(index.bucket_count(), 9U);
  for (const float x : {-1.0F, 1.0F, 3.9F}) {
    for (const float y : {-0.5F, 0.0F, 2.5F}) {
      ASSERT_EQ(index.near(x, y).size(), 1U) << x << " " << y;
      EXPECT_EQ(index.near(x, y)[0], 0U);
    }
  }
  EXPECT_TRUE(index.near(4.0F, 0.0F).empty());
  EXPECT_TRUE(index.near(-2.1F, 0.0F).empty());
  EXPECT_TRUE(index.near(kNaN, 0.0F).empty());
}

TEST(SolidIndex, HostileExtentsStayOutOfTheOrdinaryBuckets) {
  SolidIndex index(0.6F);
  index.push(Shape{Sphere{{kNaN, 0, 0}, 1.0F}}, Owner{});
  index.push(Shape{Sphere{{0, 0, 0}, 1e9F}}, Owner{});
  EXPECT_EQ(index.solids().size(), 2U);
  // A NaN coordinate saturates to the smallest bucket, where only a NaN query looks.
  ASSERT_EQ(index.near(kNaN, 0.0F).size(), 1U);
  EXPECT_EQ(index.near(kNaN, 0.0F)[0], 0U);
  // The enormous one would cover 10^18 buckets: kept, but not bucketed.
  EXPECT_TRUE(index.near(0.0F, 0.0F).empty());
  EXPECT_EQ(index.bucket_count(), 2U);
}

TEST(SolidIndex, ClearOfCountsOnlyKeptOwnersWithinReachAndHeight) {
  SolidIndex index(0.6F);
  index.push(Shape{Cylinder{{0, 0, 0}, 0.3F, 1.0F}}, Owner{Owner::Kind::Object, 1});
  index.push(Shape{*Poly::make({{1, -1, 0}, {1, 1, 0}, {1, 1, 5}, {1, -1, 5}})},
             Owner{Owner::Kind::Building, 0});
  const std::vector<Vec3> none;
  EXPECT_TRUE(index.clear_of(none, 0.55F, OwnerFilter::walls()));
  const std::vector<Vec3> near_both{{0.5F, 0, 0.5F}};
  EXPECT_FALSE(index.clear_of(near_both, 0.55F, OwnerFilter::objects()));
  EXPECT_FALSE(index.clear_of(near_both, 0.55F, OwnerFilter::walls()));
  EXPECT_TRUE(index.clear_of(near_both, 0.55F, OwnerFilter::cell_walls()));
  // Well above the post: its height extent misses the points.
  const std::vector<Vec3> above{{0.2F, 0, 3.0F}, {0.2F, 0, 3.3F}};
  EXPECT_TRUE(index.clear_of(above, 0.55F, OwnerFilter::objects()));
  EXPECT_TRUE(index.clear_of(above, 0.55F, OwnerFilter::walls()));
  // The wall reaches up to 5: 0.8 away is clear, 0.5 away is not.
  const std::vector<Vec3> beside{{0.2F, 0, 3.0F}};
  EXPECT_TRUE(index.clear_of(beside, 0.55F, OwnerFilter::walls()));
  const std::vector<Vec3> close{{0.5F, 0, 3.0F}};
  EXPECT_FALSE(index.clear_of(close, 0.55F, OwnerFilter::walls()));
}

TEST(ObjectShapes, CylindersThenSpheresThenAddedCylinders) {
  const Frame frame{{10, 20, 1}, Quat{}};
  auto setup = std::make_shared<physics::SetupGeometry>();
  setup->spheres.push_back(primitives::Sphere{{1, 0, 0}, 0.5F});
  setup->added_cyl_spheres.push_back(primitives::CylSphere{{0, 1, 0}, 0.25F, 1.0F});
  auto shapes = object_shapes(*setup, frame, 2.0F, kFloorZ);
  ASSERT_EQ(shapes.size(), 2U);
  EXPECT_EQ(shapes[0], (Shape{Sphere{{12, 20, 1}, 1.0F}}));
  EXPECT_EQ(shapes[1], (Shape{Cylinder{{10, 22, 1}, 0.5F, 2.0F}}));
  // With cylinders of its own, the spheres are not used.
  setup->cyl_spheres.push_back(primitives::CylSphere{{0, 0, 0}, 0.4F, 2.0F});
  shapes = object_shapes(*setup, frame, 1.0F, kFloorZ);
  ASSERT_EQ(shapes.size(), 2U);
  EXPECT_EQ(shapes[0], (Shape{Cylinder{{10, 20, 1}, 0.4F, 2.0F}}));
  EXPECT_EQ(shapes[1], (Shape{Cylinder{{10, 21, 1}, 0.25F, 1.0F}}));
}

TEST(ObjectShapes, PartPolygonsAreWallsOrFloors) {
  auto setup = std::make_shared<physics::SetupGeometry>();
  physics::SetupPart part;
  part.placement_frame = Frame{{1, 0, 0}, Quat{}};
  part.physics_bsp =
      test::tree_of({test::floor_rect(0, 0, 1, 1, 0.5F), test::wall(0, 0, 1, 0, 0, 1),
                     test::polygon({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}})});
  setup->parts.push_back(part);
  setup->parts.push_back(physics::SetupPart{});  // no polygons
  setup->cyl_spheres.push_back(primitives::CylSphere{{0, 0, 0}, 0.4F, 2.0F});
  const Frame frame{{10, 20, 0}, Quat{}};
  std::vector<Poly> floors;
  const auto shapes = object_shapes(*setup, frame, 2.0F, kFloorZ, &floors);
  ASSERT_EQ(shapes.size(), 1U);
  const auto& w = std::get<Poly>(shapes[0].form);
  // Placed at the frame plus the part's origin times the scale, vertices scaled.
  EXPECT_EQ(w.min, (Vec3{12, 20, 0}));
  EXPECT_EQ(w.max, (Vec3{14, 20, 2}));
  ASSERT_EQ(floors.size(), 1U);
  EXPECT_EQ(floors[0].min, (Vec3{12, 20, 1}));
  // Without a floor list the floor is dropped.
  EXPECT_EQ(object_shapes(*setup, frame, 2.0F, kFloorZ).size(), 1U);
}

}  // namespace
}  // namespace ostrel::navigation
