#pragma once

// Reading the fields of the launcher's JSON records: each reader names the key and what is
// wrong with it in the refusal, which a salvaged file's notes show the player.

#include <ostrel/launch/error.hpp>

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::launch::detail {

// Whether the text opens more than `limit` arrays or objects inside one another. Copying or
// comparing a JSON value recurses once per level, so a text nested thousands deep is refused
// before it is read.
inline bool nests_too_deep(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) {
        return true;
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

// The launcher's own files nest a few levels; deeper text is no such file.
inline constexpr std::size_t kMaxFileNesting = 128;

// The text as JSON, or none when it is not JSON or nests too deep.
inline std::optional<nlohmann::ordered_json> parse_document(std::string_view text) {
  if (nests_too_deep(text, kMaxFileNesting)) {
    return std::nullopt;
  }
  try {
    return nlohmann::ordered_json::parse(text);
  } catch (const nlohmann::ordered_json::exception&) {
    return std::nullopt;
  }
}

inline LaunchError bad_document(std::string text) {
  return LaunchError::with(LaunchError::Kind::BadDocument, std::move(text));
}

inline std::expected<std::string, LaunchError> string_at(const nlohmann::ordered_json& json,
                                                         std::string_view key) {
  const auto found = json.find(key);
  if (found == json.end() || !found->is_string()) {
    return std::unexpected(
        bad_document(fmt::format("the key \"{}\" is missing or not a text", key)));
  }
  return found->get<std::string>();
}

inline std::expected<std::uint64_t, LaunchError> unsigned_at(const nlohmann::ordered_json& json,
                                                             std::string_view key) {
  const auto found = json.find(key);
  if (found == json.end() || !found->is_number_unsigned()) {
    return std::unexpected(
        bad_document(fmt::format("the key \"{}\" is missing or not a whole number", key)));
  }
  return found->get<std::uint64_t>();
}

inline std::expected<bool, LaunchError> bool_at(const nlohmann::ordered_json& json,
                                                std::string_view key) {
  const auto found = json.find(key);
  if (found == json.end() || !found->is_boolean()) {
    return std::unexpected(
        bad_document(fmt::format("the key \"{}\" is missing or not true or false", key)));
  }
  return found->get<bool>();
}

// A whole number that must fit below a bound, for the 16- and 32-bit fields.
inline std::expected<std::uint64_t, LaunchError> bounded_at(const nlohmann::ordered_json& json,
                                                            std::string_view key,
                                                            std::uint64_t lowest,
                                                            std::uint64_t highest) {
  const auto found = json.find(key);
  if (found == json.end() || !found->is_number_unsigned()) {
    return std::unexpected(
        bad_document(fmt::format("the key \"{}\" is missing or not a whole number", key)));
  }
  const auto value = found->get<std::uint64_t>();
  if (value < lowest || value > highest) {
    return std::unexpected(bad_document(fmt::format(
        "the key \"{}\" is {}, not a number from {} to {}", key, value, lowest, highest)));
  }
  return value;
}

// An optional text: a missing key or null is none, anything but a text is refused.
inline std::expected<std::optional<std::string>, LaunchError> optional_string_at(
    const nlohmann::ordered_json& json, std::string_view key) {
  const auto found = json.find(key);
  if (found == json.end() || found->is_null()) {
    return std::optional<std::string>();
  }
  if (!found->is_string()) {
    return std::unexpected(bad_document(fmt::format("the key \"{}\" is not a text", key)));
  }
  return std::optional<std::string>(found->get<std::string>());
}

// An optional flag: a missing key or null is false.
inline std::expected<bool, LaunchError> flag_at(const nlohmann::ordered_json& json,
                                                std::string_view key) {
  const auto found = json.find(key);
  if (found == json.end() || found->is_null()) {
    return false;
  }
  return bool_at(json, key);
}

}  // namespace ostrel::launch::detail
