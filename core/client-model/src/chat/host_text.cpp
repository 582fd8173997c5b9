#include <ostrel/client-model/chat/host_text.hpp>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {

void write_form(std::string& out, const HostText& text) {
  primitives::write_wrapped(out, "HostText", *text.encoding);
}

}  // namespace ostrel::client_model
