#include <ostrel/client-model/chat_requests.hpp>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model::chat_request {

void write_form(std::string& out, const ChatRequest& request) {
  std::visit(
      [&](const auto& arm) {
        using Arm = std::decay_t<decltype(arm)>;
        if constexpr (std::is_same_v<Arm, QuentarChat>) {
          primitives::write_wrapped(out, "QuentarChat", arm.message);
        } else if constexpr (std::is_same_v<Arm, ModifyAccountSquelch>) {
          primitives::RecordForm(out, "ModifyAccountSquelch")
              .field("add", arm.add)
              .field("character_name", arm.character_name)
              .end();
        } else {
          primitives::RecordForm(out, "ModifyCharacterSquelch")
              .field("add", arm.add)
              .field("character_id", arm.character_id.value)
              .field("character_name", arm.character_name)
              .field("msg_type", arm.msg_type)
              .end();
        }
      },
      request);
}

}  // namespace ostrel::client_model::chat_request
