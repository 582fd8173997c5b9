#pragma once

// The presentation's failure as the runtime sees it.

#include <string>

namespace ostrel::client_platform {

struct PresentError {
  std::string text;

  // The text itself.
  const std::string& display() const { return text; }
  friend bool operator==(const PresentError&, const PresentError&) = default;
};

void write_form(std::string& out, const PresentError& error);

}  // namespace ostrel::client_platform
