#pragma once

// The session's error: why an outgoing message did not leave (its record could not be
// encoded, or the link refused the encoded blob), or why an incoming message was refused.

#include <ostrel/protocol/error.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::client_net {

struct SessionError {
  enum class Kind : std::uint8_t {
    // An outgoing message that did not leave.
    Encoding,  // `codec` holds the codec's failure (or the table gives it no way out)
    NotSent,   // encoded, but the link did not take it
    // An incoming message that was refused.
    LoginQueueIgnoresEverythingButQuentarChat,
    NoHandler,
    ShortBuffer,
    Malformed,  // `codec` holds the decode failure
    StaleOrderedStamp,
    PlayerAlreadyCreated,
    // The bounds on what waits: a UI event held for a missing stamp or a missing object,
    // or an object message parked for an object not yet created, was pushed out by newer
    // ones once its window, its object or the whole store was full.
    HeldEventEvicted,
    ParkedMessageEvicted,
  };

  Kind kind = Kind::NoHandler;
  std::optional<protocol::MessageError> codec;

  static SessionError encoding(const protocol::MessageError& error) {
    return {Kind::Encoding, error};
  }
  static SessionError not_sent() { return {Kind::NotSent, std::nullopt}; }
  static SessionError malformed(const protocol::MessageError& error) {
    return {Kind::Malformed, error};
  }
  static SessionError of(Kind kind) { return {kind, std::nullopt}; }

  // The codec's display text for an encoding or decoding failure; "not sent" for a refused
  // blob; a plain phrase for every other refusal.
  std::string message() const;

  bool operator==(const SessionError&) const = default;
};

// The kind's name, with the codec's failure where there is one: "NotSent",
// "Encoding(Unencodable { ... })", "Malformed(TrailingBytes { left: 4 })".
void write_form(std::string& out, const SessionError& error);

}  // namespace ostrel::client_net
