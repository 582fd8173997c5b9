#pragma once

// The error of this component: why a network link could not be made, or why the bulk patch
// stream could not start. Its display texts are the sentences the player is shown.

#include <cstdint>
#include <string>

#include <ostrel/transport/error.hpp>

namespace ostrel::client_link {

struct ClientNetworkError {
  enum class Kind : std::uint8_t {
    InvalidAddress,         // `text`: the host as given
    Socket,                 // `socket`: the packet layer's error
    InvalidAuthentication,  // the credentials cannot be written
    CredentialsTooLong,     // the 1999 form's limit on account and password together
    CredentialCharacters,   // the 1999 form takes plain printable characters only
    Unsupported1999,        // this build has no 1999 link
    ThreadStart,            // `text`: the system's reason
  };

  Kind kind = Kind::InvalidAuthentication;
  std::string text;
  transport::NetError socket;

  static ClientNetworkError invalid_address(std::string host) {
    return {Kind::InvalidAddress, std::move(host), {}};
  }
  static ClientNetworkError socket_failure(transport::NetError error) {
    return {Kind::Socket, {}, std::move(error)};
  }
  static ClientNetworkError of(Kind kind) { return {kind, {}, {}}; }
  static ClientNetworkError thread_start(std::string reason) {
    return {Kind::ThreadStart, std::move(reason), {}};
  }

  std::string message() const;

  friend bool operator==(const ClientNetworkError&, const ClientNetworkError&) = default;
};

// "InvalidAddress(\"host\")", "Socket(...)", "InvalidAuthentication".
void write_form(std::string& out, const ClientNetworkError& error);

}  // namespace ostrel::client_link
