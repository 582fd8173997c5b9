#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/time.hpp>

namespace ostrel::primitives {

void write_form(std::string& out, ServerTime time) {
  write_wrapped(out, "ServerTime", time.value);
}
void write_form(std::string& out, LocalTime time) {
  write_wrapped(out, "LocalTime", time.value);
}

}  // namespace ostrel::primitives
