#include <ostrel/client-net/dispatch.hpp>

#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/data_messages.hpp>

namespace ostrel::client_net {

namespace database {

namespace {

template <class Record, class Wrap>
SessionEvent decode(const primitives::IncomingMessage& message, Wrap wrap) {
  protocol::Result<Record> record = protocol::read_body<Record>(message.body);
  if (!record) {
    return event::Dropped{SessionError::malformed(record.error()), message.opcode, message.queue};
  }
  return event::Ddd{wrap(std::move(*record))};
}

}  // namespace

DddDispatch dispatch(std::uint8_t& phase, const primitives::IncomingMessage& message) {
  using namespace protocol;
  switch (message.opcode) {
    case DddInterrogation::OPCODE:
      phase = ddd_phase::Interrogated;
      return {decode<DddInterrogation>(
                  message, [](DddInterrogation m) { return ddd::Interrogation{std::move(m)}; }),
              false};
    case DddBeginDdd::OPCODE:
      phase = ddd_phase::Begun;
      return {decode<DddBeginDdd>(message, [](DddBeginDdd m) { return ddd::Begin{std::move(m)}; }),
              false};
    case DddEndDdd::OPCODE: {
      // A download that ends right after the interrogation, with no begin, still wants
      // its answer.
      const bool answer = phase == ddd_phase::Interrogated;
      phase = ddd_phase::Ended;
      return {event::Ddd{ddd::End{}}, answer};
    }
    case DddPatchtimePending::OPCODE:
      return {event::Ddd{ddd::PatchtimePending{}}, false};
    case DddData::OPCODE:
      return {decode<DddData>(message, [](DddData m) { return ddd::Data{std::move(m)}; }), false};
    case DddError::OPCODE:
      return {decode<DddError>(message, [](DddError m) { return ddd::Error{std::move(m)}; }),
              false};
    case DddOverlayManifest::OPCODE:
      return {decode<DddOverlayManifest>(
                  message, [](DddOverlayManifest m) { return ddd::OverlayManifest{std::move(m)}; }),
              false};
    case DddBulkOffer::OPCODE:
      return {decode<DddBulkOffer>(message,
                                   [](DddBulkOffer m) { return ddd::BulkOffer{std::move(m)}; }),
              false};
    default:
      return {dropped(SessionError::Kind::NoHandler, message.opcode, message.queue), false};
  }
}

}  // namespace database

namespace logon {

inline constexpr std::uint32_t kQuentarChat = 0xF7DE;

SessionEvent dispatch(primitives::IncomingMessage message) {
  if (message.opcode == kQuentarChat) {
    return event::QuentarChat{std::move(message.body)};
  }
  return dropped(SessionError::Kind::LoginQueueIgnoresEverythingButQuentarChat, message.opcode,
                 message.queue);
}

}  // namespace logon
}  // namespace ostrel::client_net
