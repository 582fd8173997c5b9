#pragma once

// The chat filter: words of the game's taboo table are masked in chat lines shown to the
// player, and a proposed character name must hold none of them.

#include <ostrel/assets/text_tables.hpp>
#include <ostrel/primitives/text.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::rules {

// What a taboo word is replaced by.
inline constexpr std::string_view kTabooMask = "****";

// Whether the pattern ("*" for any run of bytes) matches the whole token. Both end at their
// length or at a 0 byte.
bool taboo_pattern_matches(std::span<const std::uint8_t> pattern,
                           std::span<const std::uint8_t> token);

// Whether one word is taboo. A word that has no form in the host's encoding never is.
bool censors_chat_token(const assets::TabooTable& table, const primitives::HostEncoding& host,
                        std::string_view token);

bool contains_taboo_word(const assets::TabooTable& table, const primitives::HostEncoding& host,
                         std::string_view text);

std::string filter_chat_line(const assets::TabooTable& table, const primitives::HostEncoding& host,
                             std::string_view line);

}  // namespace ostrel::rules
