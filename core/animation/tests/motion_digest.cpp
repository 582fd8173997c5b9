#include "driver_fixture.hpp"

#include <ostrel/animation/motion_driver.hpp>
#include <ostrel/primitives/frame.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

namespace ostrel::animation {
namespace {

using testing::Body;
using testing::Creature;

// FNV-1a over the diagnostic forms and the frames' bits.
struct Digest {
  std::uint64_t value = 0xCBF29CE484222325ULL;
  void add(std::string_view text) {
    for (const char c : text) {
      value = (value ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    }
  }
  void add(float f) {
    const auto bits = std::bit_cast<std::uint32_t>(f);
    for (int i = 0; i < 4; ++i) {
      value = (value ^ ((bits >> (8 * i)) & 0xFF)) * 0x100000001B3ULL;
    }
  }
};

// A scripted walk, run, turn, jump, move to a spot and move to (and stick to) another
// object, a thousand quanta long.
std::uint64_t scripted_run(float run_rate) {
  Creature creature;
  auto driver = creature.driver();
  Body body;
  driver->env.run_rate = run_rate;
  driver->env.jump_skill = 150;
  driver->sync_physics_state(body.snapshot(Vec3{}));
  const ObjectId other{0x50000002};
  Digest digest;
  const double dt = 1.0 / 30.0;
  MovementParameters run;
  run.hold_key = hold_key::kRun;
  run.flags |= move_flag::kSetHoldKey;
  auto act = [&](auto&& op) {
    for (const auto& e : driver->with_movement_scoped_effects(op)) {
      driver->effects.push_back(e);
    }
  };
  for (int i = 0; i < 1000; ++i) {
    switch (i) {
      case 10:
        act([](MovementManager& m, MotionContext& ctx) {
          static_cast<void>(m.do_motion(command::kWalkForward, {}, ctx));
        });
        break;
      case 150:
        act([&](MovementManager& m, MotionContext& ctx) {
          static_cast<void>(m.do_motion(command::kWalkForward, run, ctx));
        });
        break;
      case 300:
        act([](MovementManager& m, MotionContext& ctx) {
          static_cast<void>(m.do_motion(command::kTurnLeft, {}, ctx));
        });
        break;
      case 380:
        act([](MovementManager& m, MotionContext& ctx) {
          static_cast<void>(m.stop_motion(command::kTurnLeft, {}, ctx));
          static_cast<void>(m.jump(0.7F, ctx));
        });
        driver->leave_ground();
        body.standing = false;
        break;
      case 400:
        body.standing = true;
        driver->sync_physics_state(body.snapshot(Vec3{}));
        driver->hit_ground();
        break;
      case 450: {
        Position spot = body.position;
        spot.frame.origin = spot.frame.origin + Vec3{6.0F, -4.0F, 0.0F};
        act([&](MovementManager& m, MotionContext& ctx) {
          m.perform_movement(request::MoveToPosition{spot}, MovementParameters{}, ctx);
        });
        break;
      }
      case 700: {
        Position there = body.position;
        there.frame.origin = there.frame.origin + Vec3{-5.0F, 3.0F, 0.0F};
        driver->target_source = TargetSource{other, there, Vec3{0.1F, 0.0F, 0.0F}, 1};
        MovementParameters stick;
        stick.flags |= move_flag::kStickToObject;
        act([&](MovementManager& m, MotionContext& ctx) {
          m.perform_movement(request::MoveToObject{other, other, 0.5F, 1.0F}, stick, ctx);
        });
        break;
      }
      default:
        break;
    }
    testing::step(*driver, body, dt, LocalTime{(i + 1) * dt});
    driver->time = LocalTime{(i + 1) * dt};
    driver->update_scripts();
    driver->update_fp_hooks();
    const Frame& f = body.position.frame;
    for (const float v : {f.origin.x, f.origin.y, f.origin.z, f.rotation.w, f.rotation.x,
                          f.rotation.y, f.rotation.z}) {
      digest.add(v);
    }
    std::string text;
    for (const auto& e : driver->events) {
      write_form(text, e);
    }
    for (const auto& e : driver->effects) {
      write_form(text, e);
    }
    digest.add(text);
    driver->events.clear();
    driver->effects.clear();
  }
  return digest.value;
}

TEST(MotionDigest, AScriptedRunIsTheSameEveryTime) {
  const std::uint64_t first = scripted_run(1.5F);
  EXPECT_EQ(scripted_run(1.5F), first);
  // The digest sees the run: another run rate gives another one.
  EXPECT_NE(scripted_run(1.75F), first);
}

}  // namespace
}  // namespace ostrel::animation
