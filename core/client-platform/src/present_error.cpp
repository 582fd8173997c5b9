#include <ostrel/client-platform/present_error.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_platform {

void write_form(std::string& out, const PresentError& error) {
  primitives::write_wrapped(out, "PresentError", error.text);
}

}  // namespace ostrel::client_platform
