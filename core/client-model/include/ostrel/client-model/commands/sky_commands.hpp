#pragma once

// The client-only sky commands @tod, @weather, @clouds, @moon and @fog. Nothing here is sent
// to the server: the player forces what this client draws. Each command has a parser that
// turns its argument words into a command value or an error text (which ends with the
// command's usage sentence), and a one-line description of the state that the world
// simulation prints back once it has applied the command. The forced clouds and moons live
// in the small Clouds and Moons records, which the simulation keeps.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ostrel::client_model {

// The arms that mean the same in every sky command.
namespace sky {
// The command alone: print back what is drawn now.
struct Show {
  friend bool operator==(const Show&, const Show&) = default;
};
// "reset" alone, where a command forces more than one value: stop forcing all of them.
struct ResetAll {
  friend bool operator==(const ResetAll&, const ResetAll&) = default;
};
}  // namespace sky

// Time of day as a fraction of the day: 0 midnight, 0.25 dawn, 0.5 noon, 0.75 dusk.
struct TimeOfDayCommand {
  using Show = sky::Show;
  struct Set {
    float value = 0.0F;
    friend bool operator==(const Set&, const Set&) = default;
  };
  // Back to the world's own timeline.
  struct Reset {
    friend bool operator==(const Reset&, const Reset&) = default;
  };
  std::variant<Show, Set, Reset> value;
  friend bool operator==(const TimeOfDayCommand&, const TimeOfDayCommand&) = default;
};

// Auto is the world's own weather.
enum class Weather : std::uint8_t { Auto = 0, Clear = 1, Rain = 2, Storm = 3, Snow = 4 };

// The weather forced (Auto to stop forcing), or a question for the current weather.
struct WeatherCommand {
  using Show = sky::Show;
  std::variant<Show, Weather> value;
  friend bool operator==(const WeatherCommand&, const WeatherCommand&) = default;
};

enum class CloudOption : std::uint8_t {
  Cover,
  Speed,
  Height,
  Depth,
  Size,
  Detail,
  Light,
  Shade,
  Shadows,
};
inline constexpr std::size_t kCloudOptionCount = 9;

struct CloudsCommand {
  using Show = sky::Show;
  struct Set {
    CloudOption option = CloudOption::Cover;
    float value = 0.0F;
    friend bool operator==(const Set&, const Set&) = default;
  };
  struct Reset {
    CloudOption option = CloudOption::Cover;
    friend bool operator==(const Reset&, const Reset&) = default;
  };
  using ResetAll = sky::ResetAll;
  std::variant<Show, Set, Reset, ResetAll> value;
  friend bool operator==(const CloudsCommand&, const CloudsCommand&) = default;
};

// The cloud values forced locally, one per option; an absent value is the sky's own.
struct Clouds {
  std::array<std::optional<float>, kCloudOptionCount> values{};

  const std::optional<float>& operator[](CloudOption option) const {
    return values[static_cast<std::size_t>(option)];
  }
  void obey(const CloudsCommand& command);
  friend bool operator==(const Clouds&, const Clouds&) = default;
};

// Rezarel is shown as "Vov'eduz", Albarel as "Alb'arel".
enum class Moon : std::uint8_t { Rezarel = 0, Albarel = 1 };

struct MoonCommand {
  using Show = sky::Show;
  // `moon` absent: both moons.
  struct Set {
    std::optional<Moon> moon;
    float value = 0.0F;
    friend bool operator==(const Set&, const Set&) = default;
  };
  struct Reset {
    Moon moon = Moon::Rezarel;
    friend bool operator==(const Reset&, const Reset&) = default;
  };
  using ResetAll = sky::ResetAll;
  std::variant<Show, Set, Reset, ResetAll> value;
  friend bool operator==(const MoonCommand&, const MoonCommand&) = default;
};

// The lit fraction forced for each moon (0 dark, 1 full); absent: the calendar's.
struct Moons {
  std::array<std::optional<float>, 2> lit{};

  const std::optional<float>& operator[](Moon moon) const {
    return lit[static_cast<std::size_t>(moon)];
  }
  void obey(const MoonCommand& command);
  // The moon's lit fraction on the calendar day `day_count`: the forced value when there is
  // one, else the moon's own cycle (Vov'eduz 11 days, Alb'arel 17 days from 0.37 in).
  double phase(Moon moon, double day_count) const;
  friend bool operator==(const Moons&, const Moons&) = default;
};

// Fog density: 1 is the world's own fog, 0 draws no haze, up to 3.
struct FogCommand {
  using Show = sky::Show;
  struct Set {
    float value = 0.0F;
    friend bool operator==(const Set&, const Set&) = default;
  };
  struct Reset {
    friend bool operator==(const Reset&, const Reset&) = default;
  };
  std::variant<Show, Set, Reset> value;
  friend bool operator==(const FogCommand&, const FogCommand&) = default;
};

namespace tod {
inline constexpr std::string_view kUsage =
    "@tod takes a time of day from 0 to 1 (0 is midnight, 0.25 dawn, 0.5 noon, 0.75 dusk), "
    "midnight, dawn, noon, dusk or night, or reset.";
std::expected<TimeOfDayCommand, std::string> parse(const std::vector<std::string>& words);
// "The current time of day is noon (0.500) (forced)".
std::string describe(std::optional<std::string_view> period, bool forced, float value);
}  // namespace tod

namespace weather {
inline constexpr std::string_view kUsage = "@weather takes clear, rain, storm, snow or reset.";
std::expected<WeatherCommand, std::string> parse(const std::vector<std::string>& words);
// The lower-case word of a forced weather ("clear" ... "snow"); empty for Auto.
std::string_view word(Weather weather);
// "Current weather: rain (forced)", or the world's own weather text when nothing is forced.
std::string describe(Weather forced, std::string_view world_weather);
}  // namespace weather

namespace clouds {
inline constexpr std::string_view kUsage =
    "@clouds takes none, thin, thick or reset, or cover, speed, height, depth, size, detail, "
    "light, shade or shadows with a number or reset.";
std::expected<CloudsCommand, std::string> parse(const std::vector<std::string>& words);
std::string_view word(CloudOption option);
// The accepted values of an option, inclusive.
struct Range {
  float from = 0.0F;
  float to = 0.0F;
};
Range range(CloudOption option);
// "Current clouds: cover 0.5, speed 2 (forced)" or "Current clouds: the sky's own".
std::string describe(const Clouds& clouds);
}  // namespace clouds

namespace moon {
inline constexpr std::string_view kUsage =
    "@moon takes new, crescent, half, gibbous, full, a number from 0 to 1 or reset, alone for "
    "both moons or after rez or alb for one.";
std::expected<MoonCommand, std::string> parse(const std::vector<std::string>& words);
// "Vov'eduz" or "Alb'arel".
std::string_view display_name(Moon moon);
// "Moon phases: Vov'eduz 0.5 lit (forced), Alb'arel 0.31 lit"; without a day count the
// moons that are not forced read "the calendar's".
std::string describe(const Moons& moons, std::optional<double> day_count);
}  // namespace moon

namespace fog {
inline constexpr std::string_view kUsage =
    "@fog takes a number from 0 to 3 (1 is the world's own fog), off or default.";
std::expected<FogCommand, std::string> parse(const std::vector<std::string>& words);
// "Fog density: off" or "Fog density: 1.00 (Fog Density)".
std::string describe(std::string_view name, float density);
}  // namespace fog

}  // namespace ostrel::client_model
