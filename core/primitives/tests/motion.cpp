#include <ostrel/primitives/motion.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace ostrel::primitives {
namespace {

struct State {
  int step = 0;
};

// A motion that records each call, driven the way the physics drives one step.
class RecordingMotion final : public MotionSource<State, Vec3> {
 public:
  std::vector<MotionCall> calls;

  std::string form() const override { return "RecordingMotion"; }
  void sync_physics_state(const State&) override { calls.push_back(MotionCall::SyncPhysicsState); }
  Vec3 adjust_position_offset(Vec3& offset, double) override {
    calls.push_back(MotionCall::AdjustPositionOffset);
    offset.x += 1.0F;
    return offset;
  }
  Frame advance(double) override {
    calls.push_back(MotionCall::Advance);
    return Frame{};
  }
  void tick_movement(double) override { calls.push_back(MotionCall::TickMovement); }
  void hit_ground() override { calls.push_back(MotionCall::HitGround); }
  void leave_ground() override { calls.push_back(MotionCall::LeaveGround); }
  void process_hooks() override { calls.push_back(MotionCall::ProcessHooks); }
  bool has_collision_geometry() const override { return true; }
  std::optional<float> motion_max_speed(bool) const override { return 4.0F; }
  bool is_moving_to() const override { return false; }
  bool is_sticky() const override { return false; }
};

TEST(MotionSource, StepOrderNamesTheOperations) {
  std::vector<std::string> names;
  for (auto call : kMotionStepOrder) {
    names.push_back(to_form(call));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"sync_physics_state", "advance", "motion_max_speed",
                                             "is_sticky", "adjust_position_offset", "process_hooks",
                                             "has_collision_geometry", "sync_physics_state",
                                             "tick_movement"}));
}

TEST(MotionSource, AdjustedOffsetIsChangedInPlaceAndReturned) {
  RecordingMotion motion;
  MotionSource<State, Vec3>& source = motion;
  Vec3 offset{1, 2, 3};
  const Vec3 adjusted = source.adjust_position_offset(offset, 0.1);
  EXPECT_EQ(adjusted, (Vec3{2, 2, 3}));
  EXPECT_EQ(offset, adjusted);
  EXPECT_EQ(source.form(), "RecordingMotion");
  EXPECT_EQ(source.motion_max_speed(true), 4.0F);
}

}  // namespace
}  // namespace ostrel::primitives
