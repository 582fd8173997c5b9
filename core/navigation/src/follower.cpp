#include <ostrel/navigation/follower.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ostrel::navigation {

namespace {

constexpr float kDegreesPerRadian = 57.29578F;
constexpr float kRadiansPerDegree = 0.017453292F;
constexpr float kLargest = std::numeric_limits<float>::max();
// A waypoint more than this far above or below the body is not reached.
constexpr float kReachHeight = 2.5F;
// Farther than this to the side of the leg, or this far off its height, the body is lost.
constexpr float kLostSide = 4.0F;
constexpr float kLostHeight = 2.5F;
// A sample gathering window for the speed and turning estimates.
constexpr double kGatherTime = 0.2;

float flat_distance(const Vec3& a, const Vec3& b) {
  return std::hypot(b.x - a.x, b.y - a.y);
}

float flat_dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y;
}

// The horizontal unit vector from a to b; zero when shorter than 0.0001.
Vec3 flat_unit(const Vec3& a, const Vec3& b) {
  const float len = flat_distance(a, b);
  if (len < 0.0001F) {
    return {};
  }
  return {(b.x - a.x) / len, (b.y - a.y) / len, 0.0F};
}

// The parameter of the horizontally nearest point of segment a -> b to p, clamped to [0, 1];
// 0 when the ends coincide.
float segment_parameter(const Vec3& p, const Vec3& a, const Vec3& b) {
  const float ex = b.x - a.x;
  const float ey = b.y - a.y;
  const float len_sq = ex * ex + ey * ey;
  if (len_sq <= 0.0F) {
    return 0.0F;
  }
  return std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / len_sq, 0.0F, 1.0F);
}

Vec3 lerp(const Vec3& a, const Vec3& b, float t) {
  return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

// Whether the horizontal segment a -> b passes within r of w.
bool segment_within(const Vec3& a, const Vec3& b, const Vec3& w, float r) {
  const Vec3 nearest = lerp(a, b, segment_parameter(w, a, b));
  return flat_distance(nearest, w) <= r;
}

// The turning radius of a body walking at `speed` and turning at `rate` degrees a second.
float turning_radius(float speed, float rate) {
  return speed / (std::max(rate, 1.0F) * kRadiansPerDegree);
}

}  // namespace

float bearing(float ax, float ay, float bx, float by) {
  float degrees = std::atan2(bx - ax, by - ay) * kDegreesPerRadian;
  if (degrees < 0.0F) {
    degrees += 360.0F;
  }
  return degrees;
}

float wrap_heading(float difference) {
  float r = std::fmod(difference, 360.0F);
  if (r > 180.0F) {
    r -= 360.0F;
  } else if (r <= -180.0F) {
    r += 360.0F;
  }
  return r;
}

Follower::Follower(NavPath route, FollowSettings chosen)
    : path(std::move(route)),
      settings(chosen),
      densified(path.waypoints.size(), false),
      speed_estimate(chosen.start_speed),
      turn_estimate(chosen.start_turn_rate) {}

std::size_t Follower::last_index() const {
  return path.waypoints.empty() ? 0 : path.waypoints.size() - 1;
}

void Follower::learn(const Vec3& p, float heading, double now) {
  const FollowSample& sample = *last;
  const double dt = now - sample.time;
  if (dt > 0.0001) {
    tick = std::clamp(dt, 1.0 / 240.0, 0.5);
    if (sample.forward) {
      move_dist += flat_distance({sample.x, sample.y, sample.z}, p);
      move_time += dt;
      if (move_time >= kGatherTime) {
        const auto v = static_cast<float>(static_cast<double>(move_dist) / move_time);
        // A walk under 0.5 a second or a jump of 30 a second or more is no walking speed.
        if (v >= 0.5F && v < 30.0F) {
          speed_estimate = (speed_estimate + v) / 2.0F;
        }
        move_dist = 0.0F;
        move_time = 0.0;
      }
    } else {
      move_dist = 0.0F;
      move_time = 0.0;
    }
    if (sample.turn == TurnCommand::NoTurn) {
      turn_sum = 0.0F;
      turn_time = 0.0;
    } else {
      turn_sum += std::fabs(wrap_heading(heading - sample.heading));
      turn_time += dt;
      if (turn_time >= kGatherTime) {
        const auto w = static_cast<float>(static_cast<double>(turn_sum) / turn_time);
        if (w >= 10.0F && w < 720.0F) {
          turn_estimate = (turn_estimate + w) / 2.0F;
        }
        turn_sum = 0.0F;
        turn_time = 0.0;
      }
    }
  }
  // Standing still is not a stall.
  if (!sample.forward) {
    progress_time = now;
  }
}

bool Follower::reached(const Vec3& p, float half) const {
  const std::size_t final_index = last_index();
  const Waypoint& current = path.waypoints[index];
  const Vec3 w = global(current.position);
  const Vec3 prev = global(path.waypoints[index - 1].position);
  const bool has_next = index < final_index;
  const Vec3 next = has_next ? global(path.waypoints[index + 1].position) : w;
  const bool door = current.kind.is_door();
  const bool has_cut = index < path.cuts.size();
  const float cut = has_cut ? path.cuts[index] : 0.0F;

  const float r = index == final_index ? settings.end_radius : settings.arrive_radius;
  bool firm = true;
  if (index != final_index) {
    const float corner = std::fabs(
        wrap_heading(bearing(w.x, w.y, next.x, next.y) - bearing(prev.x, prev.y, w.x, w.y)));
    if (flat_distance(prev, w) <= 0.001F || flat_distance(next, w) <= 0.001F ||
        !(corner > settings.corner_angle)) {
      firm = door;
    } else {
      firm = !(!door && has_cut && cut > 0.0F);
    }
  }
  const float radius = firm ? std::max(r, half) : r;

  const bool level = std::fabs(p.z - w.z) <= kReachHeight;
  if (level) {
    const Vec3 from = last ? Vec3{last->x, last->y, last->z} : p;
    if (flat_distance(p, w) <= radius || segment_within(from, p, w, radius)) {
      return true;
    }
  }
  if (!firm && level) {
    // Past the corner: on the outgoing side of the bisector and near enough to the corner.
    const Vec3 u_in = flat_unit(prev, w);
    const Vec3 u_out = flat_unit(w, next);
    const Vec3 b{u_in.x + u_out.x, u_in.y + u_out.y, 0.0F};
    const float reach = has_cut ? std::max(cut + 1.0F, 2.5F) : 2.5F;
    if (std::fabs(b.x) + std::fabs(b.y) >= 0.001F && flat_dot(p - w, b) >= 0.0F &&
        flat_distance(p, w) <= reach) {
      return true;
    }
  }
  if (door && door_done != index && has_next) {
    // Already through the doorway, at the waypoint after it.
    if (std::fabs(p.z - next.z) <= kReachHeight && flat_distance(p, next) <= 1.5F) {
      return true;
    }
  }
  return false;
}

float Follower::reference_height(const Vec3& p, float t) const {
  const Vec3 prev = global(path.waypoints[index - 1].position);
  const Vec3 w = global(path.waypoints[index].position);
  if (index - 1 < path.legs.size() && !path.legs[index - 1].empty()) {
    float best_distance = kLargest;
    float z = prev.z;
    bool any = false;
    for (const Position& position : path.legs[index - 1]) {
      const Vec3 q = global(position);
      const float d = flat_distance(p, q);
      if (!any || d < best_distance) {
        best_distance = d;
        z = q.z;
        any = true;
      }
    }
    if (flat_distance(p, prev) < best_distance) {
      z = prev.z;
    }
    return z;
  }
  const float along = flat_distance(prev, w) <= 0.0F ? 1.0F : t;
  return prev.z + along * (w.z - prev.z);
}

Vec3 Follower::aim_point(const Vec3& p, float look_ahead) const {
  const std::size_t final_index = last_index();
  const Vec3 prev = global(path.waypoints[index - 1].position);
  const Vec3 w = global(path.waypoints[index].position);
  Vec3 point = lerp(prev, w, segment_parameter(p, prev, w));
  if (flat_distance(prev, w) <= 0.0F) {
    point = w;
  }
  float remaining = look_ahead;
  for (std::size_t k = index;; ++k) {
    const Waypoint& target = path.waypoints[k];
    const Vec3 q = global(target.position);
    const float d = flat_distance(point, q);
    const float cut = k < path.cuts.size() ? path.cuts[k] : 0.0F;
    if (d > 0.0F && d >= remaining) {
      return lerp(point, q, remaining / d);
    }
    if (k == final_index || d > cut || target.kind.is_door()) {
      return q;
    }
    remaining = std::min(remaining - d, cut);
    point = q;
  }
}

FollowStep Follower::lost() {
  ++losses;
  last.reset();
  return FollowStep::lost(index);
}

FollowStep Follower::update(const Position& position, float heading, double now) {
  const Vec3 p = global(position);
  if (last) {
    learn(p, heading, now);
  }
  if (index > last_index()) {
    last.reset();
    return FollowStep::arrived();
  }
  const auto step = static_cast<float>(static_cast<double>(speed_estimate) * tick);
  const float half = step / 2.0F;

  while (reached(p, half)) {
    const Waypoint& current = path.waypoints[index];
    if (current.kind.is_door() && door_done != index) {
      last = FollowSample{now, p.x, p.y, p.z, heading, TurnCommand::NoTurn, false};
      return FollowStep::open_door(index, current.kind.door);
    }
    ++index;
    best = kLargest;
    progress_time = now;
    if (index > last_index()) {
      last.reset();
      return FollowStep::arrived();
    }
  }

  // Leaving the route: too far to the side of the leg, or off its height.
  {
    const Vec3 prev = global(path.waypoints[index - 1].position);
    const Vec3 w = global(path.waypoints[index].position);
    const float t = segment_parameter(p, prev, w);
    const Vec3 on_leg = lerp(prev, w, t);
    const float side = flat_distance(p, on_leg);
    if (side > kLostSide || std::fabs(p.z - reference_height(p, t)) > kLostHeight) {
      return lost();
    }
  }

  const float distance = flat_distance(p, global(path.waypoints[index].position));
  if (distance + 0.05F < best) {
    best = distance;
    progress_time = now;
  } else if (now - progress_time > settings.stall_time) {
    progress_time = now;
    const std::size_t leg = index - 1;
    const std::size_t m = leg < path.legs.size() ? path.legs[leg].size() : 0;
    if (m <= 1) {
      return lost();
    }
    path.densify_leg(leg);
    const auto at = densified.begin() + static_cast<std::ptrdiff_t>(index);
    densified.erase(at);
    densified.insert(densified.begin() + static_cast<std::ptrdiff_t>(index), m, true);
    ++densifies;
    std::size_t nearest = index;
    float nearest_distance = kLargest;
    for (std::size_t k = index; k < index + m; ++k) {
      const float d = flat_distance(p, global(path.waypoints[k].position));
      if (d < nearest_distance) {
        nearest_distance = d;
        nearest = k;
      }
    }
    index = nearest;
    best = kLargest;
  }

  const float look_ahead =
      densified[index]
          ? std::max(1.2F * step, 0.75F)
          : std::min(std::max(turning_radius(speed_estimate, turn_estimate), 1.5F * step), 6.0F);
  const Vec3 aim = aim_point(p, look_ahead);

  const float h = bearing(p.x, p.y, aim.x, aim.y);
  const float err = wrap_heading(h - heading);
  const auto frame_turn = static_cast<float>(static_cast<double>(turn_estimate) * tick);
  const float band = std::max(settings.turn_band, frame_turn);
  TurnCommand turn = TurnCommand::NoTurn;
  if (err > band) {
    turn = TurnCommand::Right;
  } else if (err < -band) {
    turn = TurnCommand::Left;
  }
  std::optional<float> face;
  // A turn of one frame would overshoot the band: face the aim at once.
  if (turn == TurnCommand::NoTurn && frame_turn > settings.turn_band && std::fabs(err) > 1.0F) {
    face = h;
  }
  const float abs_err = std::fabs(err);
  bool forward = false;
  if (abs_err <= band) {
    forward = true;
  } else if (abs_err < 90.0F) {
    // Walk while turning only when the aim lies outside the circle the turn would take.
    const float f = last && last->forward ? 1.2F : 1.8F;
    forward = flat_distance(p, aim) >= std::sin(abs_err * kRadiansPerDegree) * f *
                                           turning_radius(speed_estimate, turn_estimate);
  }

  last = FollowSample{now, p.x, p.y, p.z, heading, turn, forward};
  FollowStep answer;
  answer.face = face;
  answer.index = index;
  answer.heading = h;
  answer.distance = distance;
  answer.forward = forward;
  answer.turn = turn;
  return answer;
}

}  // namespace ostrel::navigation
