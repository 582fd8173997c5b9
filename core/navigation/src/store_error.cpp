#include <ostrel/navigation/store_error.hpp>

#include <fmt/format.h>

namespace ostrel::navigation {

std::string StoreError::message() const {
  switch (kind) {
    case Kind::NotStore:
      return "not a navigation store";
    case Kind::Newer:
      return fmt::format("store version {} is newer than this client's {}", version, newest);
    case Kind::Line:
      return fmt::format("line {}: {}", line, word);
  }
  return "not a navigation store";
}

void write_form(std::string& out, const StoreError& error) {
  out += "StoreError(";
  out += error.message();
  out += ")";
}

}  // namespace ostrel::navigation
