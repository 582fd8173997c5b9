#pragma once

// Web links in chat lines: where they are, so the chat windows can draw them, and what a click
// on one asks of the player before anything is opened.
//
// Only http and https links are recognised. A clicked link is checked again before the player
// is asked (the click request may come from a plugin, not from the finder), and after the
// player agrees it goes to the desktop's opener as one argument, never through a shell.

#include <ostrel/client-contract/error.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::client_contract::links {

// Half-open range [start, end) of one link.
struct LinkRange {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const LinkRange&, const LinkRange&) = default;
};

void write_form(std::string& out, const LinkRange& range);

// The links of a UTF-8 text, in order, as byte ranges. A byte that is not part of valid UTF-8
// ends a link, like white space.
std::vector<LinkRange> find(std::string_view text);

// The same links as ranges of character positions: the number of characters before the start
// and before the end (a byte that is not valid UTF-8 counts as one character).
std::vector<LinkRange> find_chars(std::string_view text);

// True when the text is one link and nothing else.
bool is_link(std::string_view text);

// "Open {url} in your browser?"
std::string confirm_prompt(std::string_view url);

// What the runtime puts to the player for a clicked link; nothing is opened yet.
struct LinkQuestion {
  std::string url;
  std::string prompt;
  friend bool operator==(const LinkQuestion&, const LinkQuestion&) = default;
};

void write_form(std::string& out, const LinkQuestion& question);

// The question for a clicked link's text, or NotAWebLink when the text is not one whole http
// or https link (another scheme, text around the link, white space or control characters).
std::expected<LinkQuestion, ContractError> ask_to_open(std::string_view clicked);

enum class LinkAnswer : std::uint8_t { Open, Keep };

// What goes to the desktop's opener: the url as the opener's one argument, with its scheme
// in lower case. It is never joined into a command line.
struct OpenLink {
  std::string url;
  friend bool operator==(const OpenLink&, const OpenLink&) = default;
};

void write_form(std::string& out, const OpenLink& link);

// The link to open when the player answered Open; nothing when the player kept away from it.
std::optional<OpenLink> answer(const LinkQuestion& question, LinkAnswer reply);

}  // namespace ostrel::client_contract::links
