#include <ostrel/client-model/commands/sky_commands.hpp>

#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include <ostrel/client-model/chat/chat_text.hpp>
#include <ostrel/client-model/commands/command_interpreter.hpp>
#include <ostrel/primitives/math.hpp>

namespace ostrel::client_model {

namespace {

struct Named {
  std::string_view word;
  float value;
};

constexpr Named kTimes[] = {
    {"midnight", 0.0F}, {"night", 0.0F}, {"dawn", 0.25F}, {"noon", 0.5F}, {"dusk", 0.75F},
};

constexpr Named kPhases[] = {
    {"new", 0.0F}, {"crescent", 0.25F}, {"half", 0.5F}, {"gibbous", 0.75F}, {"full", 1.0F},
};

struct CloudRow {
  std::string_view word;
  float from;
  float to;
};

constexpr CloudRow kCloudRows[kCloudOptionCount] = {
    {"cover", 0.0F, 2.0F},     {"speed", 0.0F, 4.0F}, {"height", 200.0F, 6000.0F},
    {"depth", 50.0F, 4000.0F}, {"size", 0.25F, 4.0F}, {"detail", 0.0F, 2.0F},
    {"light", 0.0F, 3.0F},     {"shade", 0.0F, 2.0F}, {"shadows", 0.0F, 1.0F},
};

constexpr std::string_view kRezarelWords[] = {"rez", "vov'eduz", "rezarel"};
constexpr std::string_view kAlbarelWords[] = {"alb", "alb'arel", "albarel"};

std::optional<float> named_value(std::span<const Named> table, std::string_view word) {
  for (const auto& row : table) {
    if (same_word(word, row.word)) {
      return row.value;
    }
  }
  return std::nullopt;
}

// A typed number inside [from, to]; the sign bit is dropped so that "-0" stores 0.
std::optional<float> number_within(std::string_view word, float from, float to) {
  auto value = chat_text::parse_f32(word);
  if (!value || !(*value >= from && *value <= to)) {
    return std::nullopt;
  }
  return std::fabs(*value);
}

std::string too_many(std::string_view command, std::string_view usage) {
  return fmt::format("Too many words after @{}. {}", command, usage);
}

std::string refused(std::string_view word, std::string_view what, std::string_view usage) {
  return fmt::format("\"{}\" {} {}", word, what, usage);
}

std::optional<CloudOption> cloud_option(std::string_view word) {
  for (std::size_t i = 0; i < kCloudOptionCount; ++i) {
    if (same_word(word, kCloudRows[i].word)) {
      return static_cast<CloudOption>(i);
    }
  }
  return std::nullopt;
}

std::string range_text(CloudOption option) {
  const auto r = clouds::range(option);
  return fmt::format("a number from {} to {}", r.from, r.to);
}

std::optional<Moon> moon_of(std::string_view word) {
  for (auto name : kRezarelWords) {
    if (same_word(word, name)) {
      return Moon::Rezarel;
    }
  }
  for (auto name : kAlbarelWords) {
    if (same_word(word, name)) {
      return Moon::Albarel;
    }
  }
  return std::nullopt;
}

std::expected<float, std::string> moon_phase(std::string_view word) {
  if (auto named = named_value(kPhases, word)) {
    return *named;
  }
  if (auto number = number_within(word, 0.0F, 1.0F)) {
    return *number;
  }
  return std::unexpected(refused(word, "is not a phase.", moon::kUsage));
}

}  // namespace

void Clouds::obey(const CloudsCommand& command) {
  std::visit(
      [&](const auto& arm) {
        using Arm = std::decay_t<decltype(arm)>;
        if constexpr (std::is_same_v<Arm, CloudsCommand::Set>) {
          values[static_cast<std::size_t>(arm.option)] = arm.value;
        } else if constexpr (std::is_same_v<Arm, CloudsCommand::Reset>) {
          values[static_cast<std::size_t>(arm.option)].reset();
        } else if constexpr (std::is_same_v<Arm, CloudsCommand::ResetAll>) {
          values.fill(std::nullopt);
        }
      },
      command.value);
}

void Moons::obey(const MoonCommand& command) {
  std::visit(
      [&](const auto& arm) {
        using Arm = std::decay_t<decltype(arm)>;
        if constexpr (std::is_same_v<Arm, MoonCommand::Set>) {
          if (arm.moon) {
            lit[static_cast<std::size_t>(*arm.moon)] = arm.value;
          } else {
            lit.fill(arm.value);
          }
        } else if constexpr (std::is_same_v<Arm, MoonCommand::Reset>) {
          lit[static_cast<std::size_t>(arm.moon)].reset();
        } else if constexpr (std::is_same_v<Arm, MoonCommand::ResetAll>) {
          lit.fill(std::nullopt);
        }
      },
      command.value);
}

double Moons::phase(Moon moon, double day_count) const {
  if (const auto& forced = (*this)[moon]) {
    return *forced;
  }
  const double x = moon == Moon::Rezarel ? day_count / 11.0 : 0.37 + day_count / 17.0;
  double f = x - std::trunc(x);
  if (f < 0.0) {
    f += 1.0;
  }
  // The deterministic cosine, so that every client shows the same sky on the same day.
  return (primitives::math::cos(2.0 * std::numbers::pi * f) + 1.0) / 2.0;
}

namespace tod {

std::expected<TimeOfDayCommand, std::string> parse(const std::vector<std::string>& words) {
  if (words.empty()) {
    return TimeOfDayCommand{TimeOfDayCommand::Show{}};
  }
  if (words.size() > 1) {
    return std::unexpected(too_many("tod", kUsage));
  }
  const std::string& word = words[0];
  if (auto named = named_value(kTimes, word)) {
    return TimeOfDayCommand{TimeOfDayCommand::Set{*named}};
  }
  if (same_word(word, "reset") || same_word(word, "server")) {
    return TimeOfDayCommand{TimeOfDayCommand::Reset{}};
  }
  if (auto number = number_within(word, 0.0F, 1.0F)) {
    return TimeOfDayCommand{TimeOfDayCommand::Set{*number}};
  }
  return std::unexpected(refused(word, "is not a time of day.", kUsage));
}

std::string describe(std::optional<std::string_view> period, bool forced, float value) {
  const float shown = std::fmax(value, 0.0F);
  std::string text;
  if (period && !chat_text::trim_white(*period).empty()) {
    text = fmt::format("{} ({:.3f})", *period, shown);
  } else {
    text = fmt::format("{:.3f}", shown);
  }
  return fmt::format("The current time of day is {}{}", text, forced ? " (forced)" : "");
}

}  // namespace tod

namespace weather {

namespace {
constexpr std::string_view kWords[] = {"", "clear", "rain", "storm", "snow"};
}  // namespace

std::string_view word(Weather weather) {
  const auto index = static_cast<std::size_t>(weather);
  return index < std::size(kWords) ? kWords[index] : std::string_view();
}

std::expected<WeatherCommand, std::string> parse(const std::vector<std::string>& words) {
  if (words.empty()) {
    return WeatherCommand{WeatherCommand::Show{}};
  }
  if (words.size() > 1) {
    return std::unexpected(too_many("weather", kUsage));
  }
  for (std::size_t i = 1; i < std::size(kWords); ++i) {
    if (same_word(words[0], kWords[i])) {
      return WeatherCommand{static_cast<Weather>(i)};
    }
  }
  if (same_word(words[0], "reset") || same_word(words[0], "auto")) {
    return WeatherCommand{Weather::Auto};
  }
  return std::unexpected(refused(words[0], "is not a weather.", kUsage));
}

std::string describe(Weather forced, std::string_view world_weather) {
  if (forced == Weather::Auto) {
    return fmt::format("Current weather: {}", world_weather);
  }
  return fmt::format("Current weather: {} (forced)", word(forced));
}

}  // namespace weather

namespace clouds {

std::string_view word(CloudOption option) {
  return kCloudRows[static_cast<std::size_t>(option)].word;
}

Range range(CloudOption option) {
  const auto& row = kCloudRows[static_cast<std::size_t>(option)];
  return Range{row.from, row.to};
}

std::expected<CloudsCommand, std::string> parse(const std::vector<std::string>& words) {
  if (words.empty()) {
    return CloudsCommand{CloudsCommand::Show{}};
  }
  if (words.size() > 2) {
    return std::unexpected(too_many("clouds", kUsage));
  }
  const std::string& first = words[0];
  if (words.size() == 1) {
    constexpr Named kPresets[] = {{"none", 0.0F}, {"thin", 0.5F}, {"thick", 2.0F}};
    if (auto cover = named_value(kPresets, first)) {
      return CloudsCommand{CloudsCommand::Set{CloudOption::Cover, *cover}};
    }
    if (same_word(first, "reset")) {
      return CloudsCommand{CloudsCommand::ResetAll{}};
    }
    if (auto option = cloud_option(first)) {
      return std::unexpected(refused(first, fmt::format("needs {}.", range_text(*option)), kUsage));
    }
    return std::unexpected(refused(first, "is not a cloud option.", kUsage));
  }
  auto option = cloud_option(first);
  if (!option) {
    return std::unexpected(refused(first, "is not a cloud option.", kUsage));
  }
  const std::string& second = words[1];
  if (same_word(second, "reset")) {
    return CloudsCommand{CloudsCommand::Reset{*option}};
  }
  const auto r = range(*option);
  if (auto number = number_within(second, r.from, r.to)) {
    return CloudsCommand{CloudsCommand::Set{*option, *number}};
  }
  return std::unexpected(refused(
      second, fmt::format("is not {} for {}.", range_text(*option), word(*option)), kUsage));
}

std::string describe(const Clouds& clouds) {
  std::string forced;
  for (std::size_t i = 0; i < kCloudOptionCount; ++i) {
    if (!clouds.values[i]) {
      continue;
    }
    if (!forced.empty()) {
      forced += ", ";
    }
    forced += fmt::format("{} {}", kCloudRows[i].word, *clouds.values[i]);
  }
  if (forced.empty()) {
    return "Current clouds: the sky's own";
  }
  return fmt::format("Current clouds: {} (forced)", forced);
}

}  // namespace clouds

namespace moon {

std::string_view display_name(Moon moon) {
  return moon == Moon::Rezarel ? "Vov'eduz" : "Alb'arel";
}

std::expected<MoonCommand, std::string> parse(const std::vector<std::string>& words) {
  if (words.empty()) {
    return MoonCommand{MoonCommand::Show{}};
  }
  if (words.size() > 2) {
    return std::unexpected(too_many("moon", kUsage));
  }
  const std::string& first = words[0];
  if (words.size() == 1) {
    if (same_word(first, "reset")) {
      return MoonCommand{MoonCommand::ResetAll{}};
    }
    if (moon_of(first)) {
      return std::unexpected(refused(first, "needs a phase.", kUsage));
    }
    auto value = moon_phase(first);
    if (!value) {
      return std::unexpected(std::move(value.error()));
    }
    return MoonCommand{MoonCommand::Set{std::nullopt, *value}};
  }
  auto which = moon_of(first);
  if (!which) {
    return std::unexpected(refused(first, "is not a moon.", kUsage));
  }
  if (same_word(words[1], "reset")) {
    return MoonCommand{MoonCommand::Reset{*which}};
  }
  auto value = moon_phase(words[1]);
  if (!value) {
    return std::unexpected(std::move(value.error()));
  }
  return MoonCommand{MoonCommand::Set{*which, *value}};
}

std::string describe(const Moons& moons, std::optional<double> day_count) {
  std::string text = "Moon phases: ";
  for (Moon which : {Moon::Rezarel, Moon::Albarel}) {
    if (which == Moon::Albarel) {
      text += ", ";
    }
    const std::string_view name = display_name(which);
    if (const auto& forced = moons[which]) {
      text += fmt::format("{} {} lit (forced)", name, *forced);
    } else if (day_count) {
      text += fmt::format("{} {:.2f} lit", name, moons.phase(which, *day_count));
    } else {
      text += fmt::format("{} the calendar's", name);
    }
  }
  return text;
}

}  // namespace moon

namespace fog {

std::expected<FogCommand, std::string> parse(const std::vector<std::string>& words) {
  if (words.empty()) {
    return FogCommand{FogCommand::Show{}};
  }
  if (words.size() > 1) {
    return std::unexpected(too_many("fog", kUsage));
  }
  const std::string_view word = chat_text::trim_white(words[0]);
  if (same_word(word, "off") || same_word(word, "none")) {
    return FogCommand{FogCommand::Set{0.0F}};
  }
  if (same_word(word, "reset") || same_word(word, "default")) {
    return FogCommand{FogCommand::Reset{}};
  }
  if (auto number = number_within(word, 0.0F, 3.0F)) {
    return FogCommand{FogCommand::Set{*number}};
  }
  return std::unexpected(refused(word, "is not a fog density.", kUsage));
}

std::string describe(std::string_view name, float density) {
  if (!(density > 0.0F)) {
    return "Fog density: off";
  }
  return fmt::format("Fog density: {:.2f} ({})", density, name);
}

}  // namespace fog

}  // namespace ostrel::client_model
