#pragma once

// Chat poses written inside typed talk ("*wave*", "<bow>"): each known pose becomes an emote
// outcome (a motion for the character, a soul-emote text for others, a text for the
// player); a pose whose command is a known motion is taken out of the spoken text.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <ostrel/assets/text_tables.hpp>

namespace ostrel::client_model::emotes {

struct PoseOutcome {
  std::string command;
  std::optional<std::string> broadcast_text;
  std::optional<std::string> own_text;
  bool known_motion = false;
  std::uint32_t motion = 0;
  bool operator==(const PoseOutcome&) const = default;
};

void write_form(std::string& out, const PoseOutcome& outcome);

// The animation data's lookup of a motion command by name.
using MotionLookup = std::function<std::optional<std::uint32_t>(std::string_view)>;

struct PublicChat {
  std::vector<PoseOutcome> outcomes;
  std::optional<std::string> remaining;
  bool operator==(const PublicChat&) const = default;
};

PublicChat public_chat(std::string_view text, const assets::ChatPoseTable* table,
                       const MotionLookup& motions, std::uint32_t gender);

// Handles the first pose between `open` and `close` at or after `start` in the line (its
// characters); returns where the next search may start.
std::size_t remove_text_between(std::vector<char32_t>& line, std::size_t start, char32_t open,
                                char32_t close, const assets::ChatPoseTable* table,
                                const MotionLookup& motions, std::uint32_t gender,
                                std::vector<PoseOutcome>& outcomes);

struct PoseCommand {
  std::string command;
  std::string first_text;
  std::string second_text;
  bool operator==(const PoseCommand&) const = default;
};

std::optional<PoseCommand> inq_chat_pose_command(const assets::ChatPoseTable& table,
                                                 std::string_view word);

// "%p" as "his" for gender code 1 and "her" for any other.
std::string substitute_pronoun(std::string_view text, std::uint32_t gender);

}  // namespace ostrel::client_model::emotes
