#pragma once

// One line for the chat scroll, as the runtime hands it over.

#include <cstdint>
#include <optional>
#include <ostrel/client-contract/feedback.hpp>
#include <string>
#include <string_view>

namespace ostrel::client_contract {

struct ChatMessage {
  std::string body;
  std::optional<std::string> prefix;
  Feedback feedback;
  std::uint8_t ty = 0;       // the chat message type
  std::uint32_t window = 0;  // the chat window the line is for
  friend bool operator==(const ChatMessage&, const ChatMessage&) = default;
};

void write_form(std::string& out, const ChatMessage& message);

// The text without line feeds at its start and end; other white space stays.
std::string_view add_text_to_scroll_trim(std::string_view text);

}  // namespace ostrel::client_contract
