#include <ostrel/client-contract/pref_value.hpp>

namespace ostrel::client_contract {

void write_form(std::string& out, const PrefValue& value) {
  using primitives::write_wrapped;
  if (const auto* b = value.as_bool()) {
    write_wrapped(out, "Bool", *b);
  } else if (const auto* i = value.as_int()) {
    write_wrapped(out, "Int", *i);
  } else if (const auto* f = value.as_float()) {
    write_wrapped(out, "Float", *f);
  } else {
    write_wrapped(out, "Text", *value.as_text());
  }
}

void write_form(std::string& out, const Choice& choice) {
  primitives::RecordForm(out, "Choice")
      .field("label", choice.label)
      .field("value", choice.value)
      .end();
}

}  // namespace ostrel::client_contract
