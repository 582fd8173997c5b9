#include <ostrel/client-model/chat/chat_command.hpp>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {

ChatCommand ChatCommand::say(std::string text, std::uint32_t message_type) {
  ChatCommand command;
  command.said.emplace_back(std::move(text), message_type);
  return command;
}

ChatCommand ChatCommand::fail(std::string text, std::uint32_t message_type) {
  ChatCommand command;
  command.failed.emplace_back(std::move(text), message_type);
  return command;
}

ChatCommand ChatCommand::sent_one_request() {
  ChatCommand command;
  command.requests = 1;
  return command;
}

void write_form(std::string& out, const ChatCommand& command) {
  using primitives::write_form;
  primitives::RecordForm(out, "ChatCommand")
      .field("said", command.said)
      .field("failed", command.failed)
      .field("option", command.option)
      .field("confirm_die", command.confirm_die)
      .field("confirm_lifestone_death", command.confirm_lifestone_death)
      .field("confirm_house_abandon", command.confirm_house_abandon)
      .field("requests", command.requests)
      .field("valid", command.valid)
      .end();
}

}  // namespace ostrel::client_model
