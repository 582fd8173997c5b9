#include <ostrel/client-model/chat/emotes.hpp>

#include <algorithm>

#include <ostrel/client-model/chat/chat_text.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/utf8.hpp>

namespace ostrel::client_model::emotes {

namespace {

std::vector<char32_t> to_chars(std::string_view text) {
  std::vector<char32_t> out;
  std::size_t at = 0;
  while (at < text.size()) {
    auto decoded = primitives::utf8::decode_at(text, at);
    // A byte that is not valid UTF-8 stays a character of its own and comes back as U+FFFD.
    out.push_back(decoded.code.value_or(0xFFFD));
    at += decoded.length;
  }
  return out;
}

std::string to_text(const std::vector<char32_t>& chars, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to && i < chars.size(); ++i) {
    primitives::utf8::append(out, chars[i]);
  }
  return out;
}

std::optional<std::string> non_empty(std::string text) {
  if (text.empty()) {
    return std::nullopt;
  }
  return text;
}

}  // namespace

void write_form(std::string& out, const PoseOutcome& outcome) {
  primitives::RecordForm(out, "PoseOutcome")
      .field("command", outcome.command)
      .field("broadcast_text", outcome.broadcast_text)
      .field("own_text", outcome.own_text)
      .field("known_motion", outcome.known_motion)
      .field("motion", outcome.motion)
      .end();
}

PublicChat public_chat(std::string_view text, const assets::ChatPoseTable* table,
                       const MotionLookup& motions, std::uint32_t gender) {
  std::vector<char32_t> line = to_chars(text);
  PublicChat result;
  std::size_t b = 0;
  while (!line.empty()) {
    remove_text_between(line, b, U'*', U'*', table, motions, gender, result.outcomes);
    const std::size_t c = remove_text_between(line, std::min(b, line.size()), U'<', U'>', table,
                                              motions, gender, result.outcomes);
    b = std::min(c, line.size());
    if (c >= line.size()) {
      break;
    }
  }
  const std::string joined = to_text(line, 0, line.size());
  result.remaining = non_empty(std::string(chat_text::trim5(joined)));
  return result;
}

std::size_t remove_text_between(std::vector<char32_t>& line, std::size_t start, char32_t open,
                                char32_t close, const assets::ChatPoseTable* table,
                                const MotionLookup& motions, std::uint32_t gender,
                                std::vector<PoseOutcome>& outcomes) {
  std::size_t i = start;
  while (i < line.size() && line[i] != open) {
    ++i;
  }
  if (i >= line.size()) {
    return line.size();
  }
  std::size_t j = i + 1;
  while (j < line.size() && line[j] != close) {
    ++j;
  }
  if (j >= line.size()) {
    return line.size();
  }
  if (table == nullptr) {
    return j;
  }
  auto pose = inq_chat_pose_command(*table, to_text(line, i + 1, j));
  if (!pose) {
    return j;
  }
  std::optional<std::uint32_t> motion;
  if (motions) {
    motion = motions(pose->command);
  }
  PoseOutcome outcome;
  outcome.command = pose->command;
  outcome.broadcast_text = non_empty(substitute_pronoun(pose->second_text, gender));
  outcome.own_text = non_empty(pose->first_text);
  outcome.known_motion = motion.has_value();
  outcome.motion = motion.value_or(0);
  outcomes.push_back(std::move(outcome));
  if (!motion) {
    return j;
  }
  line.erase(line.begin() + static_cast<std::ptrdiff_t>(i),
             line.begin() + static_cast<std::ptrdiff_t>(j + 1));
  return i == 0 ? 0 : i - 1;
}

std::optional<PoseCommand> inq_chat_pose_command(const assets::ChatPoseTable& table,
                                                 std::string_view word) {
  const std::string lower = chat_text::unicode_lower(word);
  for (const auto& [pose, command] : table.poses) {
    if (chat_text::unicode_lower(pose) != lower) {
      continue;
    }
    for (const auto& [emote_command, texts] : table.emotes) {
      if (emote_command == command) {
        return PoseCommand{command, texts.first, texts.second};
      }
    }
    return std::nullopt;
  }
  return std::nullopt;
}

std::string substitute_pronoun(std::string_view text, std::uint32_t gender) {
  const std::string_view pronoun = gender == 1 ? "his" : "her";
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%' && at + 1 < text.size() && text[at + 1] == 'p') {
      out += pronoun;
      ++at;
    } else {
      out.push_back(text[at]);
    }
  }
  return out;
}

}  // namespace ostrel::client_model::emotes
