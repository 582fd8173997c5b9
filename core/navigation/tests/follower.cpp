#include <ostrel/navigation/follower.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace ostrel::navigation {
namespace {

constexpr std::uint32_t kCell = 0x7F7F0001;
constexpr double kFrame = 1.0 / 30.0;
constexpr double kPi = 3.14159265358979323846;

Position at(float x, float y, float z = 0.0F) {
  Position p;
  p.cell = CellId{kCell};
  p.frame.origin = Vec3{x, y, z};
  return p;
}

// Waypoints at the points; each leg holds only its far waypoint.
NavPath route(const std::vector<Vec3>& points) {
  NavPath path;
  for (const Vec3& p : points) {
    path.waypoints.push_back(Waypoint{WaypointKind::plain(), at(p.x, p.y, p.z)});
    if (path.waypoints.size() > 1) {
      path.legs.push_back({at(p.x, p.y, p.z)});
    }
  }
  path.cuts.assign(path.waypoints.size(), 0.0F);
  return path;
}

// The compass bearing in degrees, worked out independently of the follower.
double compass(double dx, double dy) {
  double d = std::atan2(dx, dy) * 180.0 / kPi;
  return d < 0 ? d + 360.0 : d;
}

// The distance at which a body turning by `err` degrees walks on, from the turning radius.
double walk_threshold(double err, double f, double speed, double rate) {
  return std::sin(err * kPi / 180.0) * f * speed / (rate * kPi / 180.0);
}

// A body that faces the answer's heading at once and walks `speed` a second while told to.
struct Body {
  float x = 0.0F;
  float y = 0.0F;
  float z = 0.0F;
  float heading = 0.0F;
  double now = 0.0;
  float nearest_to = 1e9F;

  FollowStep frame(Follower& follower, float speed, double dt = kFrame) {
    const FollowStep step = follower.update(at(x, y, z), heading, now);
    now += dt;
    if (step.kind == FollowStep::Kind::Steer) {
      heading = step.heading;
      if (step.forward) {
        const double rad = static_cast<double>(heading) * kPi / 180.0;
        x += static_cast<float>(std::sin(rad) * speed * dt);
        y += static_cast<float>(std::cos(rad) * speed * dt);
      }
    }
    return step;
  }
};

TEST(Follower, RouteOfOneWaypointOrNoneIsArrivedAtOnce) {
  for (const auto& points : {std::vector<Vec3>{}, std::vector<Vec3>{{5, 5, 0}}}) {
    Follower follower(route(points), FollowSettings{});
    EXPECT_EQ(follower.update(at(50, 50), 0.0F, 0.0).kind, FollowStep::Kind::Arrived);
    EXPECT_FALSE(follower.last.has_value());
  }
}

TEST(Follower, HeadingsWrapAcrossNorth) {
  struct Case {
    float facing;
    double aim;
    TurnCommand turn;
    float err;
  };
  for (const Case c :
       {Case{350.0F, 10.0, TurnCommand::Right, 20.0F},
        Case{10.0F, 350.0, TurnCommand::Left, -20.0F}, Case{90.0F, 45.0, TurnCommand::Left, -45.0F},
        Case{200.0F, 230.0, TurnCommand::Right, 30.0F}}) {
    const double rad = c.aim * kPi / 180.0;
    const Vec3 far{static_cast<float>(100 + 40 * std::sin(rad)),
                   static_cast<float>(100 + 40 * std::cos(rad)), 0.0F};
    Follower follower(route({{100, 100, 0}, far}), FollowSettings{});
    const FollowStep step = follower.update(at(100, 100), c.facing, 0.0);
    ASSERT_EQ(step.kind, FollowStep::Kind::Steer);
    EXPECT_NEAR(step.heading, c.aim, 0.05) << c.facing;
    EXPECT_EQ(step.turn, c.turn) << c.facing;
    EXPECT_NEAR(wrap_heading(step.heading - c.facing), c.err, 0.05) << c.facing;
    EXPECT_FALSE(step.face.has_value());
  }
  EXPECT_FLOAT_EQ(wrap_heading(180.0F), 180.0F);
  EXPECT_FLOAT_EQ(wrap_heading(-180.0F), 180.0F);
  EXPECT_FLOAT_EQ(wrap_heading(-540.0F), 180.0F);
  EXPECT_FLOAT_EQ(wrap_heading(721.0F), 1.0F);
}

TEST(Follower, WalksWhileTurningOnlyWhenTheAimLiesOutsideTheTurn) {
  // With the first estimates (8 a second, 135 degrees a second) an error of 30 degrees keeps
  // walking only when the aim point lies beyond 1.8 (no walking sample) or 1.2 (a walking
  // sample) times the turning radius times sin 30.
  const double first = walk_threshold(30.0, 1.8, 8.0, 135.0);
  const double walked = walk_threshold(30.0, 1.2, 8.0, 135.0);
  EXPECT_NEAR(first, 3.056, 0.001);
  EXPECT_NEAR(walked, 2.037, 0.001);
  const double rad = 30.0 * kPi / 180.0;
  for (const bool sampled : {false, true}) {
    const double threshold = sampled ? walked : first;
    for (const double gap : {-0.02, 0.02}) {
      const double d = threshold + gap;
      const Vec3 end{static_cast<float>(d * std::sin(rad)), static_cast<float>(d * std::cos(rad)),
                     0.0F};
      Follower follower(route({{0, 0, 0}, end}), FollowSettings{});
      double now = 0.0;
      if (sampled) {
        // Facing the end: walking is commanded and recorded.
        const FollowStep step = follower.update(at(0, 0), 30.0F, now);
        ASSERT_TRUE(step.forward);
        now += kFrame;
      }
      const FollowStep step = follower.update(at(0, 0), 0.0F, now);
      ASSERT_EQ(step.kind, FollowStep::Kind::Steer);
      EXPECT_EQ(step.turn, TurnCommand::Right);
      EXPECT_EQ(step.forward, gap > 0) << "sampled " << sampled << " distance " << d;
    }
  }
  // At 90 degrees or more off, never.
  Follower follower(route({{0, 0, 0}, {0, 50, 0}}), FollowSettings{});
  const FollowStep step = follower.update(at(0, 0), 90.0F, 0.0);
  EXPECT_FALSE(step.forward);
  EXPECT_EQ(step.turn, TurnCommand::Left);
}

TEST(Follower, FacesTheAimAtOnceOnlyWhenOneFrameOfTurningOvershootsTheBand) {
  struct Case {
    double dt;
    float error;
    bool face;
  };
  // 135 degrees a second: 4.5 a frame at 30 frames a second never exceeds the band of 6;
  // at 20 frames a second 6.75 does, for errors above 1 within the widened band.
  for (const Case c : {Case{1.0 / 30.0, 3.0F, false}, Case{1.0 / 30.0, 0.5F, false},
                       Case{1.0 / 20.0, 3.0F, true}, Case{1.0 / 20.0, 6.5F, true},
                       Case{1.0 / 20.0, 0.5F, false}, Case{1.0 / 20.0, 7.0F, false}}) {
    Follower follower(route({{0, 0, 0}, {0, 80, 0}}), FollowSettings{});
    const FollowStep first = follower.update(at(0, 0), 0.0F, 0.0);
    ASSERT_EQ(first.turn, TurnCommand::NoTurn);
    const FollowStep step = follower.update(at(0, 0), c.error, c.dt);
    ASSERT_EQ(step.kind, FollowStep::Kind::Steer);
    EXPECT_EQ(step.face.has_value(), c.face) << c.dt << " " << c.error;
    if (c.face) {
      EXPECT_NEAR(*step.face, 0.0F, 0.01F);
      EXPECT_EQ(step.turn, TurnCommand::NoTurn);
    }
    if (!c.face && c.error > 6.75F) {
      EXPECT_EQ(step.turn, TurnCommand::Left);
    }
  }
}

TEST(Follower, ArrivesAtTheEndAndCutsACornerWhereTheRouteAllowsIt) {
  const Vec3 corner{30, 10, 0};
  const auto run = [&](float cut) {
    NavPath path = route({{10, 10, 0}, corner, {30, 30, 0}});
    path.cuts[1] = cut;
    Follower follower(std::move(path), FollowSettings{});
    Body body{10, 10, 0, 90.0F};
    float nearest = 1e9F;
    for (int frame = 0; frame < 600; ++frame) {
      const FollowStep step = body.frame(follower, 8.0F);
      nearest = std::min(nearest, std::hypot(body.x - corner.x, body.y - corner.y));
      if (step.kind == FollowStep::Kind::Arrived) {
        EXPECT_LE(std::hypot(body.x - 30.0F, body.y - 30.0F), 0.35F + 0.27F);
        return std::optional<float>(nearest);
      }
      EXPECT_EQ(step.kind, FollowStep::Kind::Steer) << "frame " << frame;
    }
    return std::optional<float>();
  };
  const auto sharp = run(0.0F);
  const auto cut = run(2.0F);
  ASSERT_TRUE(sharp.has_value());
  ASSERT_TRUE(cut.has_value());
  // Without a cut the body goes round the corner within its arrival radius (or one step).
  EXPECT_LE(*sharp, 0.6F);
  // With a cut of 2 it turns early and keeps well off the corner.
  EXPECT_GT(*cut, *sharp + 0.3F);
}

TEST(Follower, DoorIsAnsweredUntilTheOwnerReportsItOpen) {
  NavPath path = route({{0, 0, 0}, {0, 10, 0}, {0, 12, 0}, {0, 30, 0}});
  path.waypoints[1].kind = WaypointKind::door_of(ObjectId{0x7000'0042});
  Follower follower(std::move(path), FollowSettings{});
  double now = 0.0;
  for (int i = 0; i < 3; ++i) {
    const FollowStep step = follower.update(at(0, 9.8F), 0.0F, now);
    ASSERT_EQ(step.kind, FollowStep::Kind::OpenDoor);
    EXPECT_EQ(step.door, ObjectId{0x7000'0042});
    EXPECT_EQ(follower.index, 1U);
    now += kFrame;
  }
  follower.door_done = follower.index;
  const FollowStep step = follower.update(at(0, 9.8F), 0.0F, now);
  ASSERT_EQ(step.kind, FollowStep::Kind::Steer);
  EXPECT_EQ(step.index, 2U);

  // A body already within 1.5 of the waypoint after the door counts as at the door.
  NavPath again = route({{0, 0, 0}, {0, 10, 0}, {0, 14, 0}, {0, 30, 0}});
  again.waypoints[1].kind = WaypointKind::door_of(ObjectId{7});
  Follower through(std::move(again), FollowSettings{});
  EXPECT_EQ(through.update(at(0.3F, 12.6F), 0.0F, 0.0).kind, FollowStep::Kind::OpenDoor);
  Follower short_of(route({{0, 0, 0}, {0, 10, 0}, {0, 14, 0}, {0, 30, 0}}), FollowSettings{});
  short_of.path.waypoints[1].kind = WaypointKind::door_of(ObjectId{7});
  EXPECT_EQ(short_of.update(at(0.3F, 12.4F), 0.0F, 0.0).kind, FollowStep::Kind::Steer);
}

TEST(Follower, BodyFarToTheSideOrOffTheHeightIsLost) {
  struct Case {
    float x;
    float z;
    bool lost;
  };
  for (const Case c : {Case{4.1F, 0.0F, true}, Case{3.9F, 0.0F, false}, Case{0.0F, 2.6F, true},
                       Case{0.0F, -2.6F, true}, Case{0.0F, 2.4F, false}}) {
    Follower follower(route({{0, 0, 0}, {0, 20, 0}, {20, 20, 0}}), FollowSettings{});
    const FollowStep step = follower.update(at(c.x, 8.0F, c.z), 0.0F, 0.0);
    EXPECT_EQ(step.kind == FollowStep::Kind::Lost, c.lost) << c.x << " " << c.z;
    if (c.lost) {
      EXPECT_EQ(step.index, 1U);
      EXPECT_EQ(follower.losses, 1U);
      EXPECT_FALSE(follower.last.has_value());
    }
  }
}

TEST(Follower, ReferenceHeightComesFromTheNearestLegPosition) {
  // The leg climbs a stair: the reference height is that of the nearest searched place, not
  // the straight line between the waypoints.
  NavPath path = route({{0, 0, 0}, {0, 10, 0}});
  path.legs[0] = {at(0, 2, 0), at(0, 4, 3), at(0, 6, 3), at(0, 10, 0)};
  Follower follower(std::move(path), FollowSettings{});
  EXPECT_EQ(follower.update(at(0, 4.2F, 3.0F), 0.0F, 0.0).kind, FollowStep::Kind::Steer);
  Follower low(route({{0, 0, 0}, {0, 10, 0}}), FollowSettings{});
  low.path.legs[0] = {at(0, 2, 0), at(0, 4, 3), at(0, 6, 3), at(0, 10, 0)};
  EXPECT_EQ(low.update(at(0, 4.2F, 0.0F), 0.0F, 0.0).kind, FollowStep::Kind::Lost);
}

TEST(Follower, StalledLegIsDensifiedThenLost) {
  NavPath path = route({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}});
  path.legs[0] = {at(0, 2, 0), at(0, 4, 0), at(0, 6, 0), at(0, 8, 0), at(0, 10, 0)};
  Follower follower(std::move(path), FollowSettings{});
  // Stuck at (0, 3.5): walking is commanded but the body never moves.
  double now = 0.0;
  std::optional<FollowStep> densified;
  std::size_t frames = 0;
  for (; frames < 400 && !densified; ++frames) {
    const FollowStep step = follower.update(at(0, 3.5F), 0.0F, now);
    ASSERT_EQ(step.kind, FollowStep::Kind::Steer);
    EXPECT_TRUE(step.forward);
    if (follower.densifies == 1) {
      densified = step;
    }
    now += kFrame;
  }
  ASSERT_TRUE(densified.has_value());
  // Only after the stall time has passed.
  EXPECT_GT(static_cast<double>(frames) * kFrame, 2.0);
  ASSERT_EQ(follower.path.waypoints.size(), 7U);
  EXPECT_EQ(follower.densified, (std::vector<bool>{false, true, true, true, true, true, false}));
  // The nearest new waypoint, (0, 4), is walked to next; the distance answered was the one
  // measured to the old waypoint.
  EXPECT_EQ(follower.index, 2U);
  EXPECT_EQ(densified->index, 2U);
  EXPECT_NEAR(densified->distance, 6.5F, 1e-4F);
  // The densified leg is walked with the short look-ahead: the aim point is at most
  // max(1.2 step, 0.75) ahead, so the bearing points at the new waypoint only.
  EXPECT_NEAR(densified->heading, 0.0F, 0.01F);

  // The body stands within the arrival radius of (0, 4), so it walks on to (0, 6); stuck
  // again, the leg to it holds nothing, so the body is lost.
  for (std::size_t i = 0; i < 400; ++i) {
    const FollowStep step = follower.update(at(0, 3.5F), 0.0F, now);
    now += kFrame;
    if (step.kind != FollowStep::Kind::Steer) {
      EXPECT_EQ(step.kind, FollowStep::Kind::Lost);
      EXPECT_EQ(step.index, 3U);
      EXPECT_EQ(follower.losses, 1U);
      EXPECT_EQ(follower.densifies, 1U);
      return;
    }
  }
  ADD_FAILURE() << "never lost";
}

TEST(Follower, StallOnALegOfOnePositionIsLost) {
  Follower follower(route({{0, 0, 0}, {0, 10, 0}}), FollowSettings{});
  double now = 0.0;
  for (int i = 0; i < 200; ++i) {
    const FollowStep step = follower.update(at(0, 3.5F), 0.0F, now);
    now += kFrame;
    if (step.kind == FollowStep::Kind::Lost) {
      EXPECT_GT(now, 2.0);
      EXPECT_EQ(follower.densifies, 0U);
      return;
    }
  }
  ADD_FAILURE() << "never lost";
}

TEST(Follower, StandingStillNeverStalls) {
  NavPath path = route({{0, 0, 0}, {0, 10, 0}});
  path.legs[0] = {at(0, 5, 0), at(0, 10, 0)};
  Follower follower(std::move(path), FollowSettings{});
  // Facing away: no walking is commanded, so no time counts as a stall.
  double now = 0.0;
  for (int i = 0; i < 900; ++i) {
    const FollowStep step = follower.update(at(0, 3.5F), 180.0F, now);
    ASSERT_EQ(step.kind, FollowStep::Kind::Steer);
    EXPECT_FALSE(step.forward);
    now += kFrame;
  }
  EXPECT_EQ(follower.densifies, 0U);
  EXPECT_EQ(follower.losses, 0U);
}

TEST(Follower, SpeedIsLearntFromWalkingSamplesAndTeleportsAreIgnored) {
  struct Case {
    float speed;
    float expected;
  };
  for (const Case c : {Case{5.0F, 6.5F}, Case{40.0F, 8.0F}, Case{0.3F, 8.0F}}) {
    Follower follower(route({{0, 0, 0}, {0, 150, 0}}), FollowSettings{});
    double now = 0.0;
    float y = 0.0F;
    // Seven frames of 1/30: the gathering closes once 0.2 seconds have passed.
    for (int i = 0; i < 8; ++i) {
      const FollowStep step = follower.update(at(0, y), 0.0F, now);
      ASSERT_EQ(step.kind, FollowStep::Kind::Steer);
      ASSERT_TRUE(step.forward);
      now += kFrame;
      y += c.speed * static_cast<float>(kFrame);
    }
    EXPECT_NEAR(follower.speed_estimate, c.expected, 0.01F) << c.speed;
  }
}

TEST(Follower, TurningRateIsLearntFromTurningSamples) {
  Follower follower(route({{0, 0, 0}, {0, 150, 0}}), FollowSettings{});
  // Facing east and turning left towards north at 90 degrees a second.
  double now = 0.0;
  float heading = 90.0F;
  for (int i = 0; i < 8; ++i) {
    const FollowStep step = follower.update(at(0, 0), heading, now);
    ASSERT_EQ(step.turn, TurnCommand::Left);
    now += kFrame;
    heading -= 90.0F * static_cast<float>(kFrame);
  }
  EXPECT_NEAR(follower.turn_estimate, (135.0F + 90.0F) / 2.0F, 0.05F);
}

TEST(Follower, LookAheadFollowsTheTurningRadius) {
  // With the first estimates the look-ahead is 8 / (135 degrees in radians) = 3.395: on a long
  // straight leg the aim lies that far ahead, beside a body standing off the leg.
  Follower follower(route({{0, 0, 0}, {0, 50, 0}}), FollowSettings{});
  const FollowStep step = follower.update(at(1.0F, 10.0F), 0.0F, 0.0);
  const double ahead = 8.0 / (135.0 * kPi / 180.0);
  EXPECT_NEAR(ahead, 3.395, 0.001);
  EXPECT_NEAR(step.heading, compass(-1.0, ahead), 0.01);
  EXPECT_NEAR(step.distance, std::hypot(1.0, 40.0), 1e-3);

  // On a densified waypoint the aim is max(1.2 x step, 0.75) ahead: 0.75 at 8 a second.
  Follower dense(route({{0, 0, 0}, {0, 50, 0}}), FollowSettings{});
  dense.densified[1] = true;
  const FollowStep near = dense.update(at(1.0F, 10.0F), 0.0F, 0.0);
  EXPECT_NEAR(near.heading, compass(-1.0, 0.75), 0.01);
}

}  // namespace
}  // namespace ostrel::navigation
