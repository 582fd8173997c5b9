#pragma once

// HostText: the host text encoding the chat text store converts with, shared so that a
// scroll carried into the next session keeps converting the same way.

#include <memory>
#include <string>

#include <ostrel/primitives/text.hpp>

namespace ostrel::client_model {

struct HostText {
  primitives::HostEncodingHandle encoding = std::make_shared<primitives::Cp1252>();

  const primitives::HostEncoding& operator*() const { return *encoding; }
  const primitives::HostEncoding* operator->() const { return encoding.get(); }
  explicit operator bool() const { return encoding != nullptr; }
};

// "HostText(<the encoding's form>)".
void write_form(std::string& out, const HostText& text);

}  // namespace ostrel::client_model
