#pragma once

// The two small dispatchers behind the Logon and ClientCache queues: the chat-room stream
// passes through undecoded, and the data-download messages become DddEvents while keeping
// the session's download phase.

#include <ostrel/client-net/events.hpp>
#include <ostrel/primitives/transport.hpp>

#include <cstdint>

namespace ostrel::client_net {

namespace ddd_phase {
inline constexpr std::uint8_t Nothing = 0;
inline constexpr std::uint8_t Interrogated = 1;
inline constexpr std::uint8_t Begun = 2;
inline constexpr std::uint8_t Ended = 4;
}  // namespace ddd_phase

namespace database {

struct DddDispatch {
  SessionEvent event;
  bool answer = false;  // the session must send the download-end answer
};

DddDispatch dispatch(std::uint8_t& phase, const primitives::IncomingMessage& message);

}  // namespace database

namespace logon {

SessionEvent dispatch(primitives::IncomingMessage message);

}  // namespace logon
}  // namespace ostrel::client_net
