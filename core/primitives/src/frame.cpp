#include <ostrel/primitives/frame.hpp>
#include <ostrel/primitives/math.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <cmath>

// Every expression below keeps the original client's order of operations; the brackets are
// deliberate and must not be "simplified". All arithmetic is single precision unless a
// double is named.

namespace ostrel::primitives {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;     // the double 180 / pi
constexpr double kRadiansPerDegree = 0.017453292519943295;  // the double pi / 180
// Below this length a direction or rotation vector is too short to take.
constexpr float kMinimumLength = 0.0002F;

// The two orders in which the normalising sum is taken; they differ in the last bit.
enum class SumOrder { Forward, Backward };

float squared_length(const Quat& q, SumOrder order) {
  if (order == SumOrder::Forward) {
    return ((q.w * q.w + q.x * q.x) + q.y * q.y) + q.z * q.z;
  }
  return q.z * q.z + (q.y * q.y + (q.w * q.w + q.x * q.x));
}

Quat normalised(const Quat& q, SumOrder order) {
  const float n = std::sqrt(squared_length(q, order));
  const float k = 1.0F / n;
  return Quat{q.w * k, q.x * k, q.y * k, q.z * k};
}

// Normalises q into the frame, putting the old rotation back when the frame turns invalid.
void store_rotation(Frame& frame, const Quat& q, SumOrder order) {
  const Quat kept = frame.rotation;
  frame.rotation = normalised(q, order);
  if (!is_valid(frame)) {
    frame.rotation = kept;
  }
}

// fmod(450 - atan2(vy, vx) in degrees, 360), in double from the single components.
double heading_of(float vx, float vy) {
  const double radians = math::atan2(static_cast<double>(vy), static_cast<double>(vx));
  return std::fmod(450.0 - radians * kDegreesPerRadian, 360.0);
}

// A heading just below 360 can round up to 360.0 in single precision, which is outside
// [0, 360); that heading is north.
float heading_as_single(double heading) {
  const float h = static_cast<float>(heading);
  return h == 360.0F ? 0.0F : h;
}

// Turns the frame to look along the unit direction (vx, vy, vz), without roll.
void look_along(Frame& frame, float vx, float vy, float vz) {
  const double heading = heading_of(vx, vy);
  const auto yaw = static_cast<float>(heading * -kRadiansPerDegree);
  const double p = math::asin(static_cast<double>(vz));
  const auto pitch = static_cast<float>(p * kDegreesPerRadian * kRadiansPerDegree);
  euler_set_rotate(frame, pitch, 0.0F, yaw);
}

}  // namespace

void write_form(std::string& out, const Frame& frame) {
  RecordForm(out, "Frame").field("origin", frame.origin).field("rotation", frame.rotation).end();
}

bool is_valid(const Frame& frame) {
  const Vec3& o = frame.origin;
  const Quat& q = frame.rotation;
  if (std::isnan(o.x) || std::isnan(o.y) || std::isnan(o.z) || std::isnan(q.w) || std::isnan(q.x) ||
      std::isnan(q.y) || std::isnan(q.z)) {
    return false;
  }
  const float s = squared_length(q, SumOrder::Forward);
  return std::fabs(s - 1.0F) <= kRotationTolerance;
}

std::array<float, 9> l2g(const Quat& q) {
  const float w = q.w;
  const float x = q.x;
  const float y = q.y;
  const float z = q.z;
  const float x2 = x + x;
  const float y2 = y + y;
  const float z2 = z + z;
  return {
      (1.0F - y * y2) - z * z2, x * y2 + w * z2,          x * z2 - y2 * w,
      x * y2 - w * z2,          (1.0F - x * x2) - z * z2, y * z2 + x2 * w,
      x * z2 + y2 * w,          y * z2 - x2 * w,          (1.0F - x * x2) - y * y2,
  };
}

void set_rotate(Frame& frame, const Quat& q) {
  store_rotation(frame, q, SumOrder::Forward);
}

void euler_set_rotate(Frame& frame, float a, float b, float c) {
  const float half_a = a * 0.5F;
  const float half_b = b * 0.5F;
  const float half_c = c * 0.5F;
  const float ca = math::cosf(half_a);
  const float sa = math::sinf(half_a);
  const float cb = math::cosf(half_b);
  const float sb = math::sinf(half_b);
  const float cc = math::cosf(half_c);
  const float sc = math::sinf(half_c);
  const Quat q{
      (ca * cc) * cb + (sa * sc) * sb,
      (sa * cc) * cb - (ca * sc) * sb,
      (sa * sc) * cb + (ca * cc) * sb,
      (ca * sc) * cb - (sa * cc) * sb,
  };
  store_rotation(frame, q, SumOrder::Backward);
}

float get_heading(const Frame& frame) {
  const Quat& q = frame.rotation;
  const float fx = q.x * (q.y + q.y) - q.w * (q.z + q.z);
  const float fy = (1.0F - q.x * (q.x + q.x)) - q.z * (q.z + q.z);
  return heading_as_single(heading_of(fx, fy));
}

void set_heading(Frame& frame, float heading) {
  const Quat& q = frame.rotation;
  const float fz = q.w * (q.x + q.x) + q.y * (q.z + q.z);
  const double r = static_cast<double>(heading) * kRadiansPerDegree;
  const auto s = static_cast<float>(math::sin(r));
  const auto c = static_cast<float>(math::cos(r));
  const float n = std::sqrt((s * s + c * c) + fz * fz);
  if (n < kMinimumLength) {
    return;
  }
  const float k = 1.0F / n;
  look_along(frame, k * s, k * c, fz * k);
}

Vec3 get_vector_heading(const Frame& frame) {
  const Quat& q = frame.rotation;
  return Vec3{
      q.x * (q.y + q.y) - q.w * (q.z + q.z),
      (1.0F - q.x * (q.x + q.x)) - q.z * (q.z + q.z),
      q.y * (q.z + q.z) + (q.x + q.x) * q.w,
  };
}

void set_vector_heading(Frame& frame, const Vec3& v) {
  const float n = std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z);
  if (n < kMinimumLength) {
    return;
  }
  const float k = 1.0F / n;
  look_along(frame, k * v.x, k * v.y, v.z * k);
}

float vector_get_heading(const Vec3& v) {
  return heading_as_single(heading_of(v.x, v.y));
}

Vec3 localtoglobal(const Frame& frame, const Vec3& p) {
  const auto m = l2g(frame.rotation);
  const Vec3& o = frame.origin;
  return Vec3{
      o.x + ((m[0] * p.x + m[3] * p.y) + m[6] * p.z),
      o.y + ((m[1] * p.x + m[4] * p.y) + m[7] * p.z),
      ((m[2] * p.x + m[5] * p.y) + m[8] * p.z) + o.z,
  };
}

Vec3 globaltolocal(const Frame& frame, const Vec3& p) {
  const auto m = l2g(frame.rotation);
  const Vec3 d{p.x - frame.origin.x, p.y - frame.origin.y, p.z - frame.origin.z};
  return Vec3{
      (m[0] * d.x + m[1] * d.y) + m[2] * d.z,
      (m[3] * d.x + m[4] * d.y) + m[5] * d.z,
      (m[6] * d.x + m[7] * d.y) + m[8] * d.z,
  };
}

void grotate(Frame& frame, const Vec3& v) {
  const float l2 = (v.x * v.x + v.y * v.y) + v.z * v.z;
  if (l2 < kMinimumLength * kMinimumLength) {
    return;
  }
  const float length = std::sqrt(l2);
  const float k = 1.0F / length;
  const float half = length * 0.5F;
  const float s = math::sinf(half);
  const float c = math::cosf(half);
  const float ax = k * (v.x * s);
  const float ay = v.y * (k * s);
  const float az = v.z * (k * s);
  const Quat& q = frame.rotation;
  const Quat turned{
      ((c * q.w - ax * q.x) - ay * q.y) - az * q.z,
      (c * q.x + (ax * q.w + ay * q.z)) - az * q.y,
      (ay * q.w + az * q.x) + (c * q.y - ax * q.z),
      az * q.w + ((ax * q.y + c * q.z) - ay * q.x),
  };
  store_rotation(frame, turned, SumOrder::Forward);
}

void rotate(Frame& frame, const Vec3& v) {
  const auto m = l2g(frame.rotation);
  grotate(frame, Vec3{
                     (m[0] * v.x + m[3] * v.y) + m[6] * v.z,
                     (m[1] * v.x + m[4] * v.y) + m[7] * v.z,
                     (m[2] * v.x + m[5] * v.y) + m[8] * v.z,
                 });
}

Frame combine(const Frame& a, const Frame& b) {
  Frame result;
  result.origin = localtoglobal(a, b.origin);
  const Quat& p = a.rotation;
  const Quat& q = b.rotation;
  const Quat product{
      ((p.w * q.w - p.x * q.x) - p.y * q.y) - p.z * q.z,
      ((p.x * q.w + p.w * q.x) + p.y * q.z) - p.z * q.y,
      ((p.y * q.w + p.w * q.y) + p.z * q.x) - p.x * q.z,
      ((p.z * q.w + p.w * q.z) + p.x * q.y) - p.y * q.x,
  };
  result.rotation = normalised(product, SumOrder::Backward);
  if (!is_valid(result)) {
    result.rotation = Quat{};
  }
  return result;
}

}  // namespace ostrel::primitives
