#pragma once

// Steering a body along a planned route. The travel code makes a Follower when a route
// arrives and calls update once per frame with where the body stands, which way it faces and
// the time; each answer says how to turn and whether to walk, that a door on the route is to
// be opened, that the route's end is reached, or that the body has left the route and a new
// plan is needed. The follower moves nothing itself and reads no clock: the time is passed in.
// It learns the body's walking speed and turning rate from its own successive samples, cuts
// corners where the route allows it, and before giving up on a leg the body cannot make
// progress on it replaces the straight leg by the places it stands for.
//
// Headings are compass degrees: 0 faces +y, 90 faces +x, growing clockwise.

#include <ostrel/navigation/path.hpp>
#include <ostrel/primitives/position.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace ostrel::navigation {

struct FollowSettings {
  // Seconds without progress after which a stall is handled.
  double stall_time = 2.0;
  // Arrival radius of a waypoint before the last, and of the last.
  float arrive_radius = 0.6F;
  float end_radius = 0.35F;
  // Degrees of heading error within which no turn is commanded.
  float turn_band = 6.0F;
  // A turn at a waypoint sharper than this many degrees is a sharp corner.
  float corner_angle = 45.0F;
  // First estimates: units per second and degrees per second.
  float start_speed = 8.0F;
  float start_turn_rate = 135.0F;
};

enum class TurnCommand : std::uint8_t { Left = 0, Right = 1, NoTurn = 2 };

// What the follower saw and commanded at its last update.
struct FollowSample {
  double time = 0.0;
  // World point.
  float x = 0.0F;
  float y = 0.0F;
  float z = 0.0F;
  float heading = 0.0F;
  TurnCommand turn = TurnCommand::NoTurn;
  bool forward = false;

  friend bool operator==(const FollowSample&, const FollowSample&) = default;
};

struct FollowStep {
  enum class Kind : std::uint8_t { Steer, OpenDoor, Arrived, Lost };
  Kind kind = Kind::Steer;
  // Steer: set the body's heading to this at once when present.
  std::optional<float> face;
  // Steer: the waypoint walked to; Lost: the waypoint the body lost the route at.
  std::size_t index = 0;
  // Steer: the bearing to the aim point, the horizontal distance to the current waypoint,
  // whether to walk and how to turn.
  float heading = 0.0F;
  float distance = 0.0F;
  bool forward = false;
  TurnCommand turn = TurnCommand::NoTurn;
  // OpenDoor: the door to open.
  ObjectId door;

  static FollowStep arrived() {
    FollowStep step;
    step.kind = Kind::Arrived;
    return step;
  }
  static FollowStep open_door(std::size_t index, ObjectId door) {
    FollowStep step;
    step.kind = Kind::OpenDoor;
    step.index = index;
    step.door = door;
    return step;
  }
  static FollowStep lost(std::size_t index) {
    FollowStep step;
    step.kind = Kind::Lost;
    step.index = index;
    return step;
  }

  friend bool operator==(const FollowStep&, const FollowStep&) = default;
};

// The bearing from a to b in compass degrees, in [0, 360): atan2(dx, dy).
float bearing(float ax, float ay, float bx, float by);
// The difference of two headings brought into (-180, 180].
float wrap_heading(float difference);

class Follower {
 public:
  Follower(NavPath path, FollowSettings settings);

  FollowStep update(const Position& position, float heading, double now);

  // The route; changed when a leg is densified.
  NavPath path;
  FollowSettings settings;
  // The waypoint being walked to; waypoint 0 is where the route starts.
  std::size_t index = 1;
  // Set by the owner to the current index once the door that OpenDoor named has opened.
  std::optional<std::size_t> door_done;
  // Per waypoint: it came from densifying a leg.
  std::vector<bool> densified;
  std::optional<FollowSample> last;
  double progress_time = 0.0;
  double tick = 1.0 / 30.0;
  float move_dist = 0.0F;
  double move_time = 0.0;
  float turn_sum = 0.0F;
  double turn_time = 0.0;
  float best = std::numeric_limits<float>::max();
  float speed_estimate = 8.0F;
  float turn_estimate = 135.0F;
  std::uint32_t losses = 0;
  std::uint32_t densifies = 0;

 private:
  void learn(const Vec3& p, float heading, double now);
  // Whether the current waypoint counts as reached from p.
  bool reached(const Vec3& p, float half) const;
  float reference_height(const Vec3& p, float t) const;
  Vec3 aim_point(const Vec3& p, float look_ahead) const;
  FollowStep lost();
  std::size_t last_index() const;
};

}  // namespace ostrel::navigation
