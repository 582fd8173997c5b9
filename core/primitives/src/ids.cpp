#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::primitives {

namespace {

void write_id(std::string& out, std::string_view name, std::uint32_t value, int digits) {
  out += name;
  out += '(';
  write_hex(out, value, digits);
  out += ')';
}

}  // namespace

void write_form(std::string& out, ObjectId id) {
  write_id(out, "ObjectId", id.value, 8);
}
void write_form(std::string& out, DataId id) {
  write_id(out, "DataId", id.value, 8);
}
void write_form(std::string& out, CellId id) {
  write_id(out, "CellId", id.value, 8);
}
void write_form(std::string& out, LandblockId id) {
  write_id(out, "LandblockId", id.value, 4);
}

std::string display(DataId id) {
  return hex(id.value, 8);
}
std::string display(CellId id) {
  return hex(id.value, 8);
}

}  // namespace ostrel::primitives
