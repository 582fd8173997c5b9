#pragma once

// What movement asks of the world outside the animation: effects on the body, on the
// tracked target and on the runtime's counters. The movement code pushes them into a sink;
// the driver's sink keeps the target effects for itself and queues the rest in order.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/position.hpp>
#include <ostrel/primitives/space.hpp>
#include <ostrel/primitives/time.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ostrel::animation {

using primitives::LocalTime;
using primitives::ObjectId;
using primitives::Position;

namespace effect {
struct CancelMoveTo {
  friend constexpr bool operator==(const CancelMoveTo&, const CancelMoveTo&) = default;
};
struct SetOnWalkable {
  bool on_walkable = false;
  friend constexpr bool operator==(const SetOnWalkable&, const SetOnWalkable&) = default;
};
struct SetLocalVelocity {
  primitives::Vec3 velocity;
  friend constexpr bool operator==(const SetLocalVelocity&, const SetLocalVelocity&) = default;
};
struct UnstickFromObject {
  friend constexpr bool operator==(const UnstickFromObject&, const UnstickFromObject&) = default;
};
struct StickTo {
  ObjectId id;
  float radius = 0.0F;
  float height = 0.0F;
  friend constexpr bool operator==(const StickTo&, const StickTo&) = default;
};
struct SetHeading {
  float heading = 0.0F;
  friend constexpr bool operator==(const SetHeading&, const SetHeading&) = default;
};
struct SetTarget {
  ObjectId id;
  float radius = 0.0F;
  float quantum = 0.0F;
  friend constexpr bool operator==(const SetTarget&, const SetTarget&) = default;
};
struct ClearTarget {
  friend constexpr bool operator==(const ClearTarget&, const ClearTarget&) = default;
};
struct SetTargetQuantum {
  float quantum = 0.0F;
  friend constexpr bool operator==(const SetTargetQuantum&, const SetTargetQuantum&) = default;
};
struct MoveToFailed {
  std::uint32_t status = 0;
  friend constexpr bool operator==(const MoveToFailed&, const MoveToFailed&) = default;
};
}  // namespace effect

// The kinds in their numbering: the variant index is the kind.
using MotionEffect =
    std::variant<effect::CancelMoveTo, effect::SetOnWalkable, effect::SetLocalVelocity,
                 effect::UnstickFromObject, effect::StickTo, effect::SetHeading, effect::SetTarget,
                 effect::ClearTarget, effect::SetTargetQuantum, effect::MoveToFailed>;

void write_form(std::string& out, const MotionEffect& effect);

class MotionEffects {
 public:
  virtual ~MotionEffects() = default;
  virtual std::string form() const = 0;
  virtual void push(const MotionEffect& effect) = 0;
};

// The object a driver tracks for move-to and sticking.
struct MotionTarget {
  ObjectId id;
  // How far the target may move from the last position sent before another is sent.
  float radius = 0.0F;
  // Seconds of the target's motion to predict ahead.
  float quantum = 0.0F;
  LocalTime last_update;
  std::optional<Position> last_sent;
  LocalTime tick_time;
  friend bool operator==(const MotionTarget&, const MotionTarget&) = default;
};

void write_form(std::string& out, const MotionTarget& target);

// The driver's sink: target effects change the target at once, the others queue up.
class TargetedEffects final : public MotionEffects {
 public:
  TargetedEffects(std::optional<MotionTarget>& target, std::vector<MotionEffect>& pending)
      : target_(target), pending_(pending) {}

  std::string form() const override;
  void push(const MotionEffect& effect) override;

 private:
  std::optional<MotionTarget>& target_;
  std::vector<MotionEffect>& pending_;
};

}  // namespace ostrel::animation
