#include <ostrel/client-contract/chat_message.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_contract {

void write_form(std::string& out, const ChatMessage& message) {
  primitives::RecordForm(out, "ChatMessage")
      .field("body", message.body)
      .field("prefix", message.prefix)
      .field("feedback", message.feedback)
      .field("ty", message.ty)
      .field("window", message.window)
      .end();
}

std::string_view add_text_to_scroll_trim(std::string_view text) {
  const auto start = text.find_first_not_of('\n');
  if (start == std::string_view::npos) {
    return {};
  }
  const auto end = text.find_last_not_of('\n');
  return text.substr(start, end - start + 1);
}

}  // namespace ostrel::client_contract
