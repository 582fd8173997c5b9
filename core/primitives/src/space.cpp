#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/space.hpp>

namespace ostrel::primitives {

void write_form(std::string& out, const Vec3& v) {
  RecordForm(out, "Vec3").field("x", v.x).field("y", v.y).field("z", v.z).end();
}

void write_form(std::string& out, const Quat& q) {
  RecordForm(out, "Quat").field("w", q.w).field("x", q.x).field("y", q.y).field("z", q.z).end();
}

}  // namespace ostrel::primitives
