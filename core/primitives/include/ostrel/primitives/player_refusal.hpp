#pragma once

// A refusal the player reads: the sentence the game shows and the chat type it is shown
// with. Every component that turns down what the player asked for returns one through
// std::expected, so that the caller shows it as it is and never has to guess how.

#include <concepts>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace ostrel::primitives {

// The chat type of the game's error lines, the one almost every refusal is shown in.
inline constexpr std::uint32_t kRefusalChatType = 26;

struct PlayerRefusal {
  // May be empty: a refusal that the game turns down without a word.
  std::string text;
  std::uint32_t chat_type = kRefusalChatType;

  PlayerRefusal() = default;
  // Implicit, so that an error line can be returned as its text.
  PlayerRefusal(std::string text, std::uint32_t chat_type = kRefusalChatType)  // NOLINT
      : text(std::move(text)), chat_type(chat_type) {}

  friend bool operator==(const PlayerRefusal&, const PlayerRefusal&) = default;
  // Whether the refusal reads so, whatever its chat type.
  template <class Text>
    requires std::convertible_to<const Text&, std::string_view>
  friend bool operator==(const PlayerRefusal& refusal, const Text& text) {
    return refusal.text == std::string_view(text);
  }
};

// Allowed, or the refusal the player reads.
using Permission = std::expected<void, PlayerRefusal>;

}  // namespace ostrel::primitives
