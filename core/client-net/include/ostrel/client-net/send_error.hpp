#pragma once

// Why an outgoing message did not leave: its record could not be encoded (or the table
// gives it no way out), or the link refused the encoded blob.

#include <ostrel/protocol/error.hpp>

#include <cstdint>
#include <string>

namespace ostrel::client_net {

struct SendError {
  enum class Kind : std::uint8_t {
    Encoding,  // `encoding` holds the codec's failure
    NotSent,   // encoded, but the link did not take it
  };

  Kind kind = Kind::NotSent;
  protocol::MessageError encoding;

  static SendError from(const protocol::MessageError& error) { return {Kind::Encoding, error}; }
  static SendError not_sent() { return {Kind::NotSent, {}}; }

  // The codec's display text for an encoding failure; "not sent" for a refused blob.
  std::string message() const;

  bool operator==(const SendError& other) const {
    return kind == other.kind && (kind == Kind::NotSent || encoding == other.encoding);
  }
};

// "Encoding(Unencodable { ... })" or "NotSent".
void write_form(std::string& out, const SendError& error);

}  // namespace ostrel::client_net
