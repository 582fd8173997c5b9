#pragma once

// The client side of the game's separate chat-room service: the room ids the server
// assigned, typed text sent to a room, the send-rate gate, the matching of the service's
// answers with the lines sent, and received room lines turned into chat-scroll lines.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/chat_room.hpp>

namespace ostrel::client_model {

struct ChatState;
struct Scroll;
class RequestSink;
struct ChatOptionWords;
enum class TalkFocus : std::uint32_t;

// Lines sent and not yet answered are kept at most this many; a service that never answers
// cannot make the table grow without bound, the oldest unanswered line is forgotten first.
inline constexpr std::size_t kQuentarPendingLimit = 256;

struct QuentarClient {
  bool ready = false;
  std::uint32_t context = 0;
  std::map<std::uint32_t, protocol::SendToRoomById> pending;
  std::uint64_t extent_discrepancies = 0;
  // Answers or events dropped: unknown context after eviction, refused sender names.
  std::uint64_t pending_evicted = 0;
  std::uint64_t refused_sender_names = 0;
  bool operator==(const QuentarClient&) const = default;
};

struct SpamGate {
  std::int32_t last_spam_check = 0;
  std::int32_t chat_message_count = 0;
  // Whether an attempt at `now` passes; updates the gate either way.
  bool attempt(std::int32_t now);
  bool operator==(const SpamGate&) const = default;
};

// The channel name of a chat-room type (1 to 10), empty for any other.
std::string_view chat_room_channel_name(std::uint32_t room_type);

// The chat-room type of a talk focus, if it has one.
std::optional<std::uint32_t> chat_room_type_of(TalkFocus focus);

// Sends typed text to the focus's room. True when the text was taken (sent, or the "not
// listening" line shown).
bool send_quentar_chat(ChatState& chat, Scroll& scroll, RequestSink& sink,
                       std::optional<primitives::ObjectId> player, const ChatOptionWords& options,
                       TalkFocus focus, bool explicit_room, std::string_view text,
                       std::uint32_t window, std::int32_t now);

// One chat-room stream message (the body after the opcode). True when it was consumed.
bool recv_quentar_chat(ChatState& chat, Scroll& scroll, protocol::ByteView body);

// The same with the packet already decoded.
bool recv_quentar_packet(ChatState& chat, Scroll& scroll, const protocol::IncomingPacket& packet);

void write_form(std::string& out, const QuentarClient& client);
void write_form(std::string& out, const SpamGate& gate);

}  // namespace ostrel::client_model
