#include <ostrel/physics/position_math.hpp>
#include <ostrel/primitives/math.hpp>

#include <cmath>

namespace ostrel::physics {

namespace {

namespace pm = primitives::math;

double qdot(const Quat& a, const Quat& b) {
  return ((static_cast<double>(a.w) * b.w + static_cast<double>(a.x) * b.x) +
          static_cast<double>(a.y) * b.y) +
         static_cast<double>(a.z) * b.z;
}

bool has_nan(const Vec3& v) {
  return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z);
}

}  // namespace

namespace math {

Vec3 get_offset(const Position& from, const Position& to) {
  return (to.frame.origin + landblock_offset(to.cell, from.cell)) - from.frame.origin;
}

float xy_distance(const Position& a, const Position& b) {
  const Vec3 d = get_offset(a, b);
  return std::sqrt(d.x * d.x + d.y * d.y);
}

float distance(const Position& a, const Position& b) {
  return primitives::distance(a, b);
}

float cylinder_distance(const Position& a, float radius_a, float height_a, const Position& b,
                        float radius_b, float height_b) {
  return primitives::cylinder_distance(a, radius_a, height_a, b, radius_b, height_b);
}

Frame combine_wide(const Frame& frame, const Frame& offset) {
  const double w = frame.rotation.w;
  const double x = frame.rotation.x;
  const double y = frame.rotation.y;
  const double z = frame.rotation.z;
  const double ow = offset.rotation.w;
  const double ox = offset.rotation.x;
  const double oy = offset.rotation.y;
  const double oz = offset.rotation.z;
  const double rw = ((w * ow - x * ox) - y * oy) - z * oz;
  const double rx = ((x * ow + w * ox) + y * oz) - z * oy;
  const double ry = ((y * ow + w * oy) + z * ox) - x * oz;
  const double rz = ((z * ow + w * oz) + x * oy) - y * ox;
  const double x2 = x + x;
  const double y2 = y + y;
  const double z2 = z + z;
  const double m0 = (1.0 - y * y2) - z * z2;
  const double m1 = x * y2 + w * z2;
  const double m2 = x * z2 - y2 * w;
  const double m3 = x * y2 - w * z2;
  const double m4 = (1.0 - x * x2) - z * z2;
  const double m5 = y * z2 + x2 * w;
  const double m6 = x * z2 + y2 * w;
  const double m7 = y * z2 - x2 * w;
  const double m8 = (1.0 - x * x2) - y * y2;
  const double px = offset.origin.x;
  const double py = offset.origin.y;
  const double pz = offset.origin.z;
  Frame out;
  out.origin = Vec3{
      static_cast<float>(static_cast<double>(frame.origin.x) + ((m0 * px + m3 * py) + m6 * pz)),
      static_cast<float>(static_cast<double>(frame.origin.y) + ((m1 * px + m4 * py) + m7 * pz)),
      static_cast<float>(static_cast<double>(frame.origin.z) + ((m2 * px + m5 * py) + m8 * pz)),
  };
  const double length = std::sqrt(((rw * rw + rx * rx) + ry * ry) + rz * rz);
  out.rotation = Quat{static_cast<float>(rw / length), static_cast<float>(rx / length),
                      static_cast<float>(ry / length), static_cast<float>(rz / length)};
  if (!primitives::is_valid(out)) {
    out.rotation = Quat{};
  }
  return out;
}

float flat_heading(const Vec3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y);
  if (length < kEpsilon) {
    return 0.0F;
  }
  return primitives::vector_get_heading(Vec3{v.x / length, v.y / length, 0.0F});
}

Vec3 localtolocal(const Position& to, const Position& from, const Vec3& point) {
  const Vec3 global =
      primitives::localtoglobal(from.frame, point) + landblock_offset(from.cell, to.cell);
  return primitives::globaltolocal(to.frame, global);
}

Vec3 pos_localtoglobal(const Position& reference, const Position& position, const Vec3& point) {
  return primitives::localtoglobal(position.frame, point) +
         landblock_offset(position.cell, reference.cell);
}

bool position_is_valid(const Position& p) {
  const std::uint32_t low = p.cell.value & 0xFFFF;
  const std::uint32_t bx = p.cell.value >> 24;
  const std::uint32_t by = (p.cell.value >> 16) & 0xFF;
  if (low == 0) {
    return false;
  }
  if (low <= 64) {
    if (bx == 0xFF) {
      return false;
    }
  } else if (low < 0x100 || low == 0xFFFE || bx == 0xFF) {
    return false;
  }
  if (by == 0xFF) {
    return false;
  }
  return primitives::is_valid(p.frame);
}

void interpolate_rotation(Frame& frame, const Quat& a, const Quat& b_in, float t) {
  double d = qdot(a, b_in);
  double bw = b_in.w;
  double bx = b_in.x;
  double by = b_in.y;
  double bz = b_in.z;
  if (d < 0.0) {
    bw = -bw;
    bx = -bx;
    by = -by;
    bz = -bz;
  }
  const double ad = std::fabs(d);
  const auto td = static_cast<double>(t);
  double w0 = 1.0 - td;
  double w1 = td;
  if (1.0 - ad > static_cast<double>(kEpsilon)) {
    const double theta = pm::acos(ad);
    const double s = pm::sin(theta);
    const double s0 = pm::sin((1.0 - td) * theta) / s;
    const double s1 = pm::sin(td * theta) / s;
    if (s0 >= 0.0 && s0 <= 1.0 && s1 >= 0.0 && s1 <= 1.0) {
      w0 = s0;
      w1 = s1;
    }
  }
  const double rw = a.w * w0 + bw * w1;
  const double rx = a.x * w0 + bx * w1;
  const double ry = a.y * w0 + by * w1;
  const double rz = a.z * w0 + bz * w1;
  const double length = std::sqrt(((rw * rw + rx * rx) + ry * ry) + rz * rz);
  Frame candidate = frame;
  candidate.rotation = Quat{static_cast<float>(rw / length), static_cast<float>(rx / length),
                            static_cast<float>(ry / length), static_cast<float>(rz / length)};
  if (primitives::is_valid(candidate) && !has_nan(frame.origin)) {
    frame.rotation = candidate.rotation;
  }
}

Quat slerp_rotation_plain(const Quat& a, const Quat& b_in, float t) {
  const float d = ((a.w * b_in.w + a.x * b_in.x) + a.y * b_in.y) + a.z * b_in.z;
  const float ad = std::fabs(d);
  float w0 = 1.0F - t;
  float w1 = t;
  if (1.0F - ad > 0.001F) {
    const float theta = pm::acosf(ad);
    const float s = pm::sinf(theta);
    w0 = pm::sinf((1.0F - t) * theta) / s;
    w1 = pm::sinf(t * theta) / s;
  }
  Quat b = b_in;
  if (d < 0.0F) {
    b = Quat{-b.w, -b.x, -b.y, -b.z};
  }
  Quat r{a.w * w0 + b.w * w1, a.x * w0 + b.x * w1, a.y * w0 + b.y * w1, a.z * w0 + b.z * w1};
  const float l2 = ((r.w * r.w + r.x * r.x) + r.y * r.y) + r.z * r.z;
  if (l2 > kEpsilonSquared) {
    const float k = 1.0F / std::sqrt(l2);
    r = Quat{r.w * k, r.x * k, r.y * k, r.z * k};
  }
  return r;
}

}  // namespace math

namespace detect {

std::pair<bool, std::uint32_t> attack(const Position& target, const Position& attacker,
                                      const AttackCone& cone, float target_radius,
                                      float target_height, float reach, float attack_height) {
  const float h = attack_height;
  const float big_h = target_height;
  if (h < 0.0F || h > big_h) {
    return {false, 0};
  }
  const Vec3 l = math::localtolocal(attacker, target, Vec3{});
  const float b = target_radius + reach;
  if (l.x * l.x + l.y * l.y > b * b || std::fabs(l.z) > b) {
    return {false, 0};
  }
  const Vec3 a = math::localtolocal(target, attacker, Vec3{});
  std::uint32_t location = (a.y >= 0.0F ? 32u : 64u) + (a.x >= 0.0F ? 16u : 8u);
  if (h < 0.333333F * big_h) {
    location += kLow;
  } else if (h < 0.666667F * big_h) {
    location += kMiddle;
  } else {
    location += kHigh;
  }
  const float vx = cone.left_x;
  const float vy = cone.left_y;
  const float wx = cone.right_x;
  const float wy = cone.right_y;
  const float r = target_radius;
  const float c1 = l.y * vx - l.x * vy;
  const float c2 = l.x * wy - l.y * wx;
  bool hit = false;
  if (c1 <= 0.0F && c2 <= 0.0F) {
    hit = true;
  } else if (vx * wy - vy * wx >= 0.0F) {
    hit = c1 <= r || c1 * c2 <= 0.0F ? true : r >= c2;
  } else if (c1 < 0.0F) {
    hit = r >= c2;
  } else if (c2 >= 0.0F) {
    hit = l.x * l.x + l.y * l.y <= r * r;
  } else {
    hit = r >= c1;
  }
  return {hit, location};
}

}  // namespace detect

}  // namespace ostrel::physics
