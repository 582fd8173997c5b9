#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/space.hpp>

#include <cmath>

namespace ostrel::primitives {

float length(Vec3 v) {
  return std::sqrt(dot(v, v));
}

void write_form(std::string& out, const Vec3& v) {
  RecordForm(out, "Vec3").field("x", v.x).field("y", v.y).field("z", v.z).end();
}

void write_form(std::string& out, const Quat& q) {
  RecordForm(out, "Quat").field("w", q.w).field("x", q.x).field("y", q.y).field("z", q.z).end();
}

}  // namespace ostrel::primitives
