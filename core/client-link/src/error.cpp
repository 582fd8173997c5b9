#include <ostrel/client-link/error.hpp>

#include <fmt/format.h>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_link {

std::string ClientNetworkError::message() const {
  switch (kind) {
    case Kind::InvalidAddress:
      return fmt::format("Invalid server address: {}", text);
    case Kind::Socket:
      // The two blanks are the served game's own.
      return fmt::format("Couldn't create local socket.  Make sure you have a working network.: {}",
                         socket.message());
    case Kind::InvalidAuthentication:
      return "Invalid or corrupted authentication";
    case Kind::CredentialsTooLong:
      return "The account name and password are too long for this world. Together they can "
             "have at most 19 characters.";
    case Kind::CredentialCharacters:
      return "This world takes only plain letters, numbers and punctuation in the account name "
             "and password, and no colon in the account name.";
    case Kind::Unsupported1999:
      return "This world speaks the 1999 form of the protocol, which this build does not speak "
             "yet.";
    case Kind::ThreadStart:
      return fmt::format("The patch stream could not start: {}", text);
  }
  return "Invalid or corrupted authentication";
}

void write_form(std::string& out, const ClientNetworkError& error) {
  using Kind = ClientNetworkError::Kind;
  switch (error.kind) {
    case Kind::InvalidAddress:
      primitives::write_wrapped(out, "InvalidAddress", error.text);
      return;
    case Kind::Socket:
      primitives::write_wrapped(out, "Socket", error.socket);
      return;
    case Kind::InvalidAuthentication:
      out += "InvalidAuthentication";
      return;
    case Kind::CredentialsTooLong:
      out += "CredentialsTooLong";
      return;
    case Kind::CredentialCharacters:
      out += "CredentialCharacters";
      return;
    case Kind::Unsupported1999:
      out += "Unsupported1999";
      return;
    case Kind::ThreadStart:
      primitives::write_wrapped(out, "ThreadStart", error.text);
      return;
  }
}

}  // namespace ostrel::client_link
