#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/shape.hpp>

namespace ostrel::primitives {

void write_form(std::string& out, const Sphere& sphere) {
  RecordForm(out, "Sphere").field("center", sphere.center).field("radius", sphere.radius).end();
}

void write_form(std::string& out, const CylSphere& cylinder) {
  RecordForm(out, "CylSphere")
      .field("low_pt", cylinder.low_pt)
      .field("radius", cylinder.radius)
      .field("height", cylinder.height)
      .end();
}

void write_form(std::string& out, const Plane& plane) {
  RecordForm(out, "Plane").field("normal", plane.normal).field("d", plane.d).end();
}

void write_form(std::string& out, const BBox& box) {
  RecordForm(out, "BBox").field("min", box.min).field("max", box.max).end();
}

}  // namespace ostrel::primitives
