#include <ostrel/client-contract/error.hpp>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_contract {

std::string_view message(ContractError error) {
  switch (error) {
    case ContractError::NotAWebLink:
      return "The text is not one web link starting with http:// or https://.";
    case ContractError::NotEightBitText:
      return "the preferences file is not 8-bit text";
  }
  return "The request was refused.";
}

void write_form(std::string& out, ContractError error) {
  switch (error) {
    case ContractError::NotAWebLink:
      out += "NotAWebLink";
      return;
    case ContractError::NotEightBitText:
      out += "NotEightBitText";
      return;
  }
  primitives::write_wrapped(out, "ContractError", static_cast<unsigned>(error));
}

}  // namespace ostrel::client_contract
