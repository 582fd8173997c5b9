#include <ostrel/primitives/position.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <cmath>

namespace ostrel::primitives {

void write_form(std::string& out, const Position& position) {
  RecordForm(out, "Position").field("cell", position.cell).field("frame", position.frame).end();
}

float distance(const Position& a, const Position& b) {
  // The block indices become singles first and their difference is taken in single
  // precision before the multiplication by the block size, as the original client does.
  const auto ax = static_cast<float>(a.cell.value >> 24);
  const auto ay = static_cast<float>((a.cell.value >> 16) & 0xFF);
  const auto bx = static_cast<float>(b.cell.value >> 24);
  const auto by = static_cast<float>((b.cell.value >> 16) & 0xFF);
  const Vec3& p = a.frame.origin;
  const Vec3& q = b.frame.origin;
  const float dx = (q.x + (bx - ax) * kLandblockSize) - p.x;
  const float dy = (q.y + (by - ay) * kLandblockSize) - p.y;
  const float dz = q.z - p.z;
  return std::sqrt(dz * dz + (dx * dx + dy * dy));
}

float cylinder_distance(const Position& a, float radius_a, float height_a, const Position& b,
                        float radius_b, float height_b) {
  const float reach = distance(a, b) - (radius_a + radius_b);
  const float az = a.frame.origin.z;
  const float bz = b.frame.origin.z;
  // How far the higher cylinder's bottom is above the lower one's top.
  const float v = az > bz ? az - (height_b + bz) : bz - (height_a + az);
  // A NaN gap in height takes the "apart in height" branch, as the original's comparison
  // does.
  if (!(v <= 0.0F)) {
    return reach > 0.0F ? std::sqrt(v * v + reach * reach) : v;
  }
  return reach > 0.0F ? reach : -std::sqrt(v * v + reach * reach);
}

}  // namespace ostrel::primitives
