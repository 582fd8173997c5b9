#pragma once

// The error of bringing the runtime up or starting a session, with the sentence the player is
// shown for each kind. The carried detail of the data-file and start failures is kept for the
// log; the player sees the served game's fixed sentence.

#include <cstdint>
#include <string>

#include <ostrel/client-link/error.hpp>

namespace ostrel::client_runtime {

struct StartupError {
  enum class Kind : std::uint8_t { DataFiles = 0, StartFailed = 1, Network = 2, Config = 3 };

  Kind kind = Kind::Config;
  // The opening error, the presentation's error, or the refused configuration value's
  // sentence.
  std::string detail;
  // Network: why the network link could not be made.
  client_link::ClientNetworkError network_error;

  static StartupError data_files(std::string detail) {
    return {Kind::DataFiles, std::move(detail), {}};
  }
  static StartupError start_failed(std::string detail) {
    return {Kind::StartFailed, std::move(detail), {}};
  }
  static StartupError network(client_link::ClientNetworkError error) {
    return {Kind::Network, {}, std::move(error)};
  }
  static StartupError config(std::string detail) { return {Kind::Config, std::move(detail), {}}; }

  // DataFiles: core string 201; StartFailed: core string 127; Network: the link's own text;
  // Config: the carried text.
  std::string display() const;
  friend bool operator==(const StartupError&, const StartupError&) = default;
};

void write_form(std::string& out, const StartupError& error);

}  // namespace ostrel::client_runtime
