#include <fmt/format.h>
#include <array>
#include <cmath>
#include <limits>
#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/client-contract/journal.hpp>
#include <ostrel/client-contract/text_case.hpp>

namespace ostrel::client_contract {

namespace {

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++count;
    }
  }
  return count;
}

std::vector<std::string_view> split_white(std::string_view text) {
  std::vector<std::string_view> words;
  while (true) {
    text = trim_white_start(text);
    if (text.empty()) {
      return words;
    }
    std::size_t end = 0;
    while (end < text.size() && trim_white_start(text.substr(end)).size() == text.size() - end) {
      ++end;
    }
    words.push_back(text.substr(0, end));
    text = text.substr(end);
  }
}

std::optional<std::uint64_t> parse_u64(std::string_view text) {
  if (text.empty() || text.size() > 20) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      return std::nullopt;
    }
    value = value * 10 + digit;
  }
  return value;
}

constexpr std::array<std::string_view, 7> kWeekdays{"Sun", "Mon", "Tue", "Wed",
                                                    "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string file_name_part(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    out += keep ? c : '_';
  }
  return out;
}

std::filesystem::path JournalIdentity::client_path() const {
  return directory /
         fmt::format("{}-{}-{}.txt", "Journal", file_name_part(world), file_name_part(character));
}

std::string JournalPage::name() const {
  const auto trimmed = trim_white(title);
  return std::string(trimmed.empty() ? trim_white(label) : trimmed);
}

std::vector<std::string_view> JournalPage::tags() const {
  std::vector<std::string_view> out;
  std::string_view rest = label;
  while (true) {
    const auto comma = rest.find(',');
    out.push_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) {
      return out;
    }
    rest = rest.substr(comma + 1);
  }
}

bool JournalPage::has_tag(std::string_view tag) const {
  for (auto piece : tags()) {
    const auto trimmed = trim_white(piece);
    if (!trimmed.empty() && equals_ignoring_ascii_case(trimmed, tag)) {
      return true;
    }
  }
  return false;
}

std::string quest_title(std::string_view name, std::string_view title) {
  const auto t = trim_white(title);
  if (!t.empty() && character_count(t) <= 48 && t.find_first_of("\r\n") == std::string_view::npos) {
    return std::string(t);
  }
  const auto n = trim_white(name);
  if (n.empty()) {
    return "";
  }
  return upper_first(n);
}

std::optional<MyQuestsLine> my_quests_line(std::string_view line) {
  line = trim_white(line);
  if (line == "Quest list is empty.") {
    return my_quests::Empty{};
  }
  constexpr std::string_view kDisabled = "The command \"myquests\" is not currently enabled";
  if (line.starts_with(kDisabled)) {
    return my_quests::Disabled{};
  }
  const auto dash = line.find(" - ");
  if (dash == std::string_view::npos || dash == 0) {
    return std::nullopt;
  }
  my_quests::Quest quest;
  const auto name = line.substr(0, dash);
  if (name.find(' ') != std::string_view::npos) {
    return std::nullopt;
  }
  quest.name = std::string(name);
  auto rest = line.substr(dash + 3);
  const auto solves_at = rest.find(" solves (");
  if (solves_at == std::string_view::npos) {
    return std::nullopt;
  }
  const auto solves = parse_unsigned_decimal(trim_white(rest.substr(0, solves_at)));
  rest = rest.substr(solves_at + 9);
  const auto close = rest.find(")\"");
  if (!solves || close == std::string_view::npos) {
    return std::nullopt;
  }
  const auto completed = parse_u64(trim_white(rest.substr(0, close)));
  rest = rest.substr(close + 2);
  const auto last_quote = rest.rfind('"');
  if (!completed || last_quote == std::string_view::npos) {
    return std::nullopt;
  }
  quest.description = std::string(rest.substr(0, last_quote));
  const auto words = split_white(rest.substr(last_quote + 1));
  if (words.size() != 2) {
    return std::nullopt;
  }
  const auto max_solves = parse_signed_decimal(words[0]);
  const auto min_delta =
      words[1].starts_with('+') ? std::nullopt : parse_unsigned_decimal(words[1]);
  if (!max_solves || !min_delta) {
    return std::nullopt;
  }
  quest.solves = *solves;
  quest.completed = *completed;
  quest.max_solves = *max_solves;
  quest.min_delta = *min_delta;
  return quest;
}

std::string quest_ready_line(std::string_view name) {
  return fmt::format("You may complete {} again.", name);
}

std::string timer_ready_line(std::string_view title) {
  if (title.empty()) {
    return "A journal timer is ready.";
  }
  return fmt::format("Your journal timer {} is ready.", title);
}

std::optional<std::uint32_t> heard_quest_seconds(std::string_view text) {
  constexpr std::string_view kMarker = "You may complete this quest again in ";
  const auto at = text.find(kMarker);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  auto rest = text.substr(at + kMarker.size());
  rest = rest.substr(0, rest.find('.'));
  const auto words = split_white(rest);
  if (words.empty()) {
    return std::nullopt;
  }
  std::uint64_t total = 0;
  for (auto word : words) {
    if (word.size() < 2) {
      return std::nullopt;
    }
    const char unit = word.back();
    const auto number = parse_u64(word.substr(0, word.size() - 1));
    std::uint64_t scale = 0;
    switch (unit) {
      case 'd':
        scale = 86400;
        break;
      case 'h':
        scale = 3600;
        break;
      case 'm':
        scale = 60;
        break;
      case 's':
        scale = 1;
        break;
      default:
        return std::nullopt;
    }
    if (!number) {
      return std::nullopt;
    }
    // Limited to 32 bits; each term is capped first so the sum cannot wrap.
    const std::uint64_t cap = std::numeric_limits<std::uint32_t>::max();
    total = std::min(total + std::min(*number, cap) * scale, cap);
  }
  return static_cast<std::uint32_t>(total);
}

std::string short_time(double input) {
  std::uint64_t seconds = 0;
  if (input > 0) {
    const double up = std::ceil(input);
    seconds =
        up >= 1.8e19 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(up);
  }
  const std::uint64_t units[4] = {seconds / 86400, (seconds % 86400) / 3600, (seconds % 3600) / 60,
                                  seconds % 60};
  constexpr char kLetters[4] = {'d', 'h', 'm', 's'};
  std::size_t start = 3;
  if (seconds >= 86400) {
    start = 0;
  } else if (units[1] != 0) {
    start = 1;
  } else if (units[2] != 0) {
    start = 2;
  }
  if (start == 3) {
    return fmt::format("{}s", units[3]);
  }
  std::string out;
  for (std::size_t u = start; u <= start + 1; ++u) {
    if (units[u] == 0) {
      continue;
    }
    if (!out.empty()) {
      out += ' ';
    }
    out += fmt::format("{}{}", units[u], kLetters[u]);
  }
  return out;
}

std::string delta_time_to_string(std::int64_t input) {
  std::uint64_t rest = input < 0 ? 0 : static_cast<std::uint64_t>(input);
  std::string out;
  const std::pair<std::uint64_t, std::string_view> steps[] = {
      {2592000, "mo"}, {86400, "d"}, {3600, "h"}, {60, "m"}};
  for (const auto& [size, unit] : steps) {
    if (rest >= size) {
      out += fmt::format("{}{} ", rest / size, unit);
      rest %= size;
    }
  }
  out += fmt::format("{}s", rest);
  return out;
}

BrokenDownTime broken_down(std::int64_t unix_seconds, std::int32_t offset_seconds) {
  const __int128 total = static_cast<__int128>(unix_seconds) + offset_seconds;
  __int128 days = total / 86400;
  __int128 second_of_day = total % 86400;
  if (second_of_day < 0) {
    second_of_day += 86400;
    days -= 1;
  }
  BrokenDownTime t;
  const auto weekday = ((days + 4) % 7 + 7) % 7;
  t.weekday = static_cast<std::uint32_t>(weekday);
  t.hour = static_cast<std::uint32_t>(second_of_day / 3600);
  t.minute = static_cast<std::uint32_t>(second_of_day % 3600 / 60);
  t.second = static_cast<std::uint32_t>(second_of_day % 60);
  // Civil date from a day count (proleptic Gregorian calendar, eras of 400 years).
  const __int128 z = days + 719468;
  const __int128 era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<std::int64_t>(z - era * 146097);
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  t.year = static_cast<std::int64_t>(yoe + era * 400) + (month <= 2 ? 1 : 0);
  t.month = static_cast<std::uint32_t>(month);
  t.day = static_cast<std::uint32_t>(day);
  return t;
}

std::string asctime(std::int64_t unix_seconds, std::int32_t offset_seconds) {
  const auto t = broken_down(unix_seconds, offset_seconds);
  return fmt::format("{} {} {:02} {:02}:{:02}:{:02} {}", kWeekdays[t.weekday], kMonths[t.month - 1],
                     t.day, t.hour, t.minute, t.second, t.year);
}

std::string strftime_c(std::int64_t unix_seconds, std::int32_t offset_seconds) {
  const auto t = broken_down(unix_seconds, offset_seconds);
  const std::uint32_t hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  return fmt::format("{}/{}/{:04} {}:{:02}:{:02} {}", t.month, t.day, t.year, hour12, t.minute,
                     t.second, t.hour < 12 ? "AM" : "PM");
}

}  // namespace ostrel::client_contract
