#pragma once

// The outgoing game requests of the chat modules, recorded in a sink in the order made. The
// runtime sends them with the rest of the model's requests.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/chat_room.hpp>

namespace ostrel::client_model {

namespace chat_request {
// One line for the chat-room service, sent inside the chat-room stream message.
struct QuentarChat {
  protocol::SendToRoomById message;
  bool operator==(const QuentarChat&) const = default;
};
struct ModifyAccountSquelch {
  std::int32_t add = 0;
  std::string character_name;
  bool operator==(const ModifyAccountSquelch&) const = default;
};
struct ModifyCharacterSquelch {
  std::int32_t add = 0;
  primitives::ObjectId character_id;
  std::string character_name;
  std::uint32_t msg_type = 0;
  bool operator==(const ModifyCharacterSquelch&) const = default;
};
}  // namespace chat_request

using ChatRequest = std::variant<chat_request::QuentarChat, chat_request::ModifyAccountSquelch,
                                 chat_request::ModifyCharacterSquelch>;

namespace chat_request {
void write_form(std::string& out, const ChatRequest& request);
}

class ChatRequestSink {
 public:
  virtual ~ChatRequestSink() = default;
  virtual void send(ChatRequest request) = 0;
};

struct RecordingChatRequests final : ChatRequestSink {
  std::vector<ChatRequest> sent;
  void send(ChatRequest request) override { sent.push_back(std::move(request)); }
};

}  // namespace ostrel::client_model
