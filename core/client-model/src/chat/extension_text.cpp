#include <ostrel/client-model/chat/extension_text.hpp>

#include <fmt/format.h>

#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/client-model/chat/chat_text.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model::extensions {

namespace {

using chat_text::trim_white;

constexpr std::string_view kModeNames[] = {"aggressive", "defensive", "assist", "heal", "passive"};

std::optional<offer::Pages> parse_pages(std::string_view before) {
  constexpr std::string_view kWay = " notebook pages with the way to ";
  auto way = before.find(kWay);
  if (way == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view left = before.substr(0, way);
  std::string_view destination = trim_white(before.substr(way + kWay.size()));
  constexpr std::string_view kOffers = " offers ";
  auto offers = left.rfind(kOffers);
  if (offers == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view sender = trim_white(left.substr(0, offers));
  auto count =
      client_contract::parse_unsigned_decimal(trim_white(left.substr(offers + kOffers.size())));
  if (!count || sender.empty() || destination.empty()) {
    return std::nullopt;
  }
  return offer::Pages{std::string(sender), std::string(destination), *count};
}

std::optional<offer::Waypoint> parse_waypoint(std::string_view before, std::size_t marker,
                                              std::size_t marker_size) {
  std::string_view sender = trim_white(before.substr(0, marker));
  std::string_view rest = before.substr(marker + marker_size);
  if (!rest.ends_with(')')) {
    return std::nullopt;
  }
  rest.remove_suffix(1);
  auto open = rest.rfind(" (");
  if (open == std::string_view::npos) {
    return std::nullopt;
  }
  auto place = read_place(rest.substr(open + 2));
  if (!place || !trim_white(place->rest).empty() || sender.empty()) {
    return std::nullopt;
  }
  return offer::Waypoint{std::string(sender), std::string(trim_white(rest.substr(0, open))),
                         place->place};
}

std::optional<offer::Note> parse_note(std::string_view before) {
  constexpr std::string_view kNote = " offers a note for your journal: ";
  auto note = before.find(kNote);
  if (note == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view sender = trim_white(before.substr(0, note));
  std::string_view quoted = before.substr(note + kNote.size());
  if (quoted.size() < 2 || !quoted.starts_with('"') || !quoted.ends_with('"') || sender.empty()) {
    return std::nullopt;
  }
  return offer::Note{std::string(sender), std::string(quoted.substr(1, quoted.size() - 2))};
}

}  // namespace

std::optional<AdvocateOffer> parse_offer(std::string_view prompt) {
  prompt = trim_white(prompt);
  constexpr std::string_view kAddThem = ". Add them?";
  constexpr std::string_view kAddIt = ". Add it?";
  if (prompt.ends_with(kAddThem)) {
    auto pages = parse_pages(prompt.substr(0, prompt.size() - kAddThem.size()));
    if (!pages) {
      return std::nullopt;
    }
    return AdvocateOffer{std::move(*pages)};
  }
  if (prompt.ends_with(kAddIt)) {
    std::string_view before = prompt.substr(0, prompt.size() - kAddIt.size());
    constexpr std::string_view kWaypoint = " offers you a waypoint: ";
    auto marker = before.find(kWaypoint);
    if (marker != std::string_view::npos) {
      auto waypoint = parse_waypoint(before, marker, kWaypoint.size());
      if (!waypoint) {
        return std::nullopt;
      }
      return AdvocateOffer{std::move(*waypoint)};
    }
    auto note = parse_note(before);
    if (!note) {
      return std::nullopt;
    }
    return AdvocateOffer{std::move(*note)};
  }
  return std::nullopt;
}

std::string_view fellow_mode_name(FellowMode mode) {
  const auto index = static_cast<std::size_t>(mode);
  return index < std::size(kModeNames) ? kModeNames[index] : std::string_view();
}

std::optional<FellowMode> fellow_mode_from_word(std::string_view word) {
  word = trim_white(word);
  for (std::size_t i = 0; i < std::size(kModeNames); ++i) {
    if (client_contract::equals_ignoring_ascii_case(word, kModeNames[i])) {
      return static_cast<FellowMode>(i);
    }
  }
  return std::nullopt;
}

std::string fellow_mode_command(FellowMode mode, primitives::ObjectId fellow) {
  return fmt::format("@aifellow {:#010x} {}", fellow.value, fellow_mode_name(mode));
}

std::string journal_line(const protocol::JournalEntry& entry) {
  return fmt::format("{}'s note {} is in your journal.", entry.from_name, entry.title);
}

client_contract::JournalPage journal_page(const protocol::JournalEntry& entry) {
  client_contract::JournalPage page;
  page.label = "Advocate";
  page.title = entry.title;
  page.notes = entry.text;
  page.from = entry.from_name;
  if (entry.location) {
    page.location_set = true;
    page.ns = entry.location->first;
    page.ew = entry.location->second;
  }
  return page;
}

WaypointCommand waypoint_command(const protocol::Waypoint& waypoint) {
  WaypointCommand command;
  std::string_view label = trim_white(waypoint.label);
  if (!label.empty()) {
    command.label = std::string(chat_text::first_chars(label, 60));
  }
  const double bx = static_cast<double>(waypoint.cell >> 24);
  const double by = static_cast<double>((waypoint.cell >> 16) & 0xFF);
  command.ns = (by * 192.0 + static_cast<double>(waypoint.y)) / 240.0 - 101.95;
  command.ew = (bx * 192.0 + static_cast<double>(waypoint.x)) / 240.0 - 101.95;
  return command;
}

void write_form(std::string& out, const AdvocateOffer& value) {
  std::visit(
      [&](const auto& arm) {
        using Arm = std::decay_t<decltype(arm)>;
        if constexpr (std::is_same_v<Arm, offer::Note>) {
          primitives::RecordForm(out, "Note")
              .field("sender", arm.sender)
              .field("text", arm.text)
              .end();
        } else if constexpr (std::is_same_v<Arm, offer::Pages>) {
          primitives::RecordForm(out, "Pages")
              .field("sender", arm.sender)
              .field("destination", arm.destination)
              .field("count", arm.count)
              .end();
        } else {
          primitives::RecordForm(out, "Waypoint")
              .field("sender", arm.sender)
              .field("name", arm.name)
              .field("ns", arm.place.ns)
              .field("ew", arm.place.ew)
              .end();
        }
      },
      value);
}

void write_form(std::string& out, const WaypointCommand& command) {
  primitives::RecordForm(out, "WaypointCommand")
      .field("label", command.label)
      .field("ns", command.ns)
      .field("ew", command.ew)
      .end();
}

}  // namespace ostrel::client_model::extensions
