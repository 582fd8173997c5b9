#include <ostrel/client-config/corestrings.hpp>
#include <ostrel/client-runtime/startup_error.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_runtime {

namespace {

std::string_view kind_name(StartupError::Kind kind) {
  switch (kind) {
    case StartupError::Kind::DataFiles:
      return "DataFiles";
    case StartupError::Kind::StartFailed:
      return "StartFailed";
    case StartupError::Kind::Network:
      return "Network";
    case StartupError::Kind::Config:
      return "Config";
  }
  return "Config";
}

}  // namespace

std::string StartupError::display() const {
  switch (kind) {
    case Kind::DataFiles:
      return client_config::corestrings::display_string(201);
    case Kind::StartFailed:
      return client_config::corestrings::display_string(127);
    case Kind::Network:
      return network_error.message();
    case Kind::Config:
      return detail;
  }
  return detail;
}

void write_form(std::string& out, const StartupError& error) {
  if (error.kind == StartupError::Kind::Network) {
    primitives::write_wrapped(out, kind_name(error.kind), error.network_error);
    return;
  }
  primitives::write_wrapped(out, kind_name(error.kind), error.detail);
}

}  // namespace ostrel::client_runtime
