#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <ostrel/client-model/chat/chat_text.hpp>
#include <ostrel/client-model/commands/command_interpreter.hpp>
#include <ostrel/client-model/commands/sky_commands.hpp>
#include <ostrel/primitives/math.hpp>

namespace ostrel::client_model {
namespace {

using Words = std::vector<std::string>;

std::string quoted_refusal(std::string_view word, std::string_view what, std::string_view usage) {
  return fmt::format("\"{}\" {} {}", word, what, usage);
}

TEST(CommandsSky, NumbersAreReadInTheUsualTextFormOnly) {
  EXPECT_EQ(chat_text::parse_f32("0.5"), 0.5F);
  EXPECT_EQ(chat_text::parse_f32("+1"), 1.0F);
  EXPECT_EQ(chat_text::parse_f32("-2.5e1"), -25.0F);
  EXPECT_EQ(chat_text::parse_f32(".25"), 0.25F);
  EXPECT_TRUE(std::isinf(*chat_text::parse_f32("inf")));
  EXPECT_TRUE(std::isnan(*chat_text::parse_f32("NaN")));
  for (std::string_view bad : {"", "+", "-", "+-1", "--1", "1e", "0x10", " 1", "1 ", "1,5", "ten"})
    EXPECT_FALSE(chat_text::parse_f32(bad)) << bad;
  // Read as a 32-bit number: one part in a hundred million above 1 is 1.
  EXPECT_EQ(chat_text::parse_f32("1.00000001"), 1.0F);
  EXPECT_EQ(chat_text::parse_f64("41.6"), 41.6);
}

TEST(CommandsSky, TimeOfDayWords) {
  using C = TimeOfDayCommand;
  struct Case {
    Words words;
    C expected;
  };
  const Case cases[] = {
      {{}, C{C::Show{}}},           {{"1"}, C{C::Set{1.0F}}},     {{"0"}, C{C::Set{0.0F}}},
      {{"0.3"}, C{C::Set{0.3F}}},   {{"NOON"}, C{C::Set{0.5F}}},  {{"midnight"}, C{C::Set{0.0F}}},
      {{"night"}, C{C::Set{0.0F}}}, {{"dawn"}, C{C::Set{0.25F}}}, {{"Dusk"}, C{C::Set{0.75F}}},
      {{"reset"}, C{C::Reset{}}},   {{"server"}, C{C::Reset{}}},
  };
  for (const auto& c : cases) {
    auto parsed = tod::parse(c.words);
    ASSERT_TRUE(parsed) << (c.words.empty() ? "" : c.words[0]) << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.expected) << (c.words.empty() ? "" : c.words[0]);
  }
}

TEST(CommandsSky, TimeOfDayStoresNegativeZeroAsZero) {
  auto parsed = tod::parse({"-0"});
  ASSERT_TRUE(parsed);
  const auto* set = std::get_if<TimeOfDayCommand::Set>(&parsed->value);
  ASSERT_NE(set, nullptr);
  EXPECT_FALSE(std::signbit(set->value));
}

TEST(CommandsSky, TimeOfDayRefusals) {
  EXPECT_EQ(tod::parse({"1.5"}).error(),
            quoted_refusal("1.5", "is not a time of day.", tod::kUsage));
  EXPECT_EQ(tod::parse({"-0.1"}).error(),
            quoted_refusal("-0.1", "is not a time of day.", tod::kUsage));
  EXPECT_EQ(tod::parse({"nan"}).error(),
            quoted_refusal("nan", "is not a time of day.", tod::kUsage));
  EXPECT_EQ(tod::parse({"noon", "dusk"}).error(),
            "Too many words after @tod. @tod takes a time of day from 0 to 1 (0 is midnight, 0.25 "
            "dawn, 0.5 noon, 0.75 dusk), midnight, dawn, noon, dusk or night, or reset.");
}

TEST(CommandsSky, TimeOfDayDescription) {
  EXPECT_EQ(tod::describe("noon", true, 0.5F), "The current time of day is noon (0.500) (forced)");
  EXPECT_EQ(tod::describe(std::nullopt, false, 0.25F), "The current time of day is 0.250");
  // A blank period name is no name; a value below 0 reads as 0.
  EXPECT_EQ(tod::describe("  ", false, -0.2F), "The current time of day is 0.000");
}

TEST(CommandsSky, WeatherWords) {
  struct Case {
    std::string word;
    Weather expected;
  };
  const Case cases[] = {
      {"clear", Weather::Clear}, {"RAIN", Weather::Rain}, {"storm", Weather::Storm},
      {"snow", Weather::Snow},   {"AUTO", Weather::Auto}, {"reset", Weather::Auto},
  };
  for (const auto& c : cases) {
    auto parsed = weather::parse({c.word});
    ASSERT_TRUE(parsed) << c.word;
    EXPECT_EQ(*parsed, WeatherCommand{c.expected}) << c.word;
  }
  EXPECT_EQ(weather::parse({}), WeatherCommand{WeatherCommand::Show{}});
  EXPECT_EQ(weather::parse({"fog"}).error(),
            "\"fog\" is not a weather. @weather takes clear, rain, storm, snow or reset.");
  EXPECT_EQ(weather::parse({"rain", "snow"}).error(),
            "Too many words after @weather. @weather takes clear, rain, storm, snow or reset.");
}

TEST(CommandsSky, WeatherDescription) {
  EXPECT_EQ(weather::describe(Weather::Storm, "clear"), "Current weather: storm (forced)");
  EXPECT_EQ(weather::describe(Weather::Auto, "light rain"), "Current weather: light rain");
}

TEST(CommandsSky, CloudWords) {
  using C = CloudsCommand;
  struct Case {
    Words words;
    C expected;
  };
  const Case cases[] = {
      {{}, C{C::Show{}}},
      {{"none"}, C{C::Set{CloudOption::Cover, 0.0F}}},
      {{"thin"}, C{C::Set{CloudOption::Cover, 0.5F}}},
      {{"THICK"}, C{C::Set{CloudOption::Cover, 2.0F}}},
      {{"reset"}, C{C::ResetAll{}}},
      {{"size", "reset"}, C{C::Reset{CloudOption::Size}}},
      {{"height", "200"}, C{C::Set{CloudOption::Height, 200.0F}}},
      {{"Height", "6000"}, C{C::Set{CloudOption::Height, 6000.0F}}},
      {{"depth", "50"}, C{C::Set{CloudOption::Depth, 50.0F}}},
      {{"size", "0.25"}, C{C::Set{CloudOption::Size, 0.25F}}},
      {{"speed", "4"}, C{C::Set{CloudOption::Speed, 4.0F}}},
      {{"detail", "2"}, C{C::Set{CloudOption::Detail, 2.0F}}},
      {{"light", "3"}, C{C::Set{CloudOption::Light, 3.0F}}},
      {{"shade", "1.5"}, C{C::Set{CloudOption::Shade, 1.5F}}},
      {{"shadows", "1"}, C{C::Set{CloudOption::Shadows, 1.0F}}},
      {{"cover", "-0"}, C{C::Set{CloudOption::Cover, 0.0F}}},
  };
  for (const auto& c : cases) {
    auto parsed = clouds::parse(c.words);
    ASSERT_TRUE(parsed) << ::testing::PrintToString(c.words) << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.expected) << ::testing::PrintToString(c.words);
  }
}

TEST(CommandsSky, CloudRefusalsNameTheRangeOrTheWord) {
  struct Case {
    Words words;
    std::string expected;
  };
  const Case cases[] = {
      {{"height"}, quoted_refusal("height", "needs a number from 200 to 6000.", clouds::kUsage)},
      {{"size"}, quoted_refusal("size", "needs a number from 0.25 to 4.", clouds::kUsage)},
      {{"height", "100"},
       quoted_refusal("100", "is not a number from 200 to 6000 for height.", clouds::kUsage)},
      {{"shadows", "1.01"},
       quoted_refusal("1.01", "is not a number from 0 to 1 for shadows.", clouds::kUsage)},
      {{"cover", "lots"},
       quoted_refusal("lots", "is not a number from 0 to 2 for cover.", clouds::kUsage)},
      {{"bogus", "1"}, quoted_refusal("bogus", "is not a cloud option.", clouds::kUsage)},
      {{"bogus"}, quoted_refusal("bogus", "is not a cloud option.", clouds::kUsage)},
      {{"cover", "1", "2"},
       "Too many words after @clouds. @clouds takes none, thin, thick or reset, or cover, speed, "
       "height, depth, size, detail, light, shade or shadows with a number or reset."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(clouds::parse(c.words).error(), c.expected) << ::testing::PrintToString(c.words);
}

TEST(CommandsSky, CloudsObeyAndDescribe) {
  Clouds state;
  EXPECT_EQ(clouds::describe(state), "Current clouds: the sky's own");
  state.obey(*clouds::parse({"thin"}));
  state.obey(*clouds::parse({"speed", "2"}));
  state.obey(*clouds::parse({"size", "3"}));
  EXPECT_EQ(clouds::describe(state), "Current clouds: cover 0.5, speed 2, size 3 (forced)");
  // Reset of one option clears only that option; Show changes nothing.
  state.obey(*clouds::parse({"size", "reset"}));
  state.obey(*clouds::parse({}));
  EXPECT_EQ(clouds::describe(state), "Current clouds: cover 0.5, speed 2 (forced)");
  state.obey(*clouds::parse({"reset"}));
  EXPECT_EQ(state, Clouds{});
}

TEST(CommandsSky, MoonWords) {
  using C = MoonCommand;
  struct Case {
    Words words;
    C expected;
  };
  const Case cases[] = {
      {{}, C{C::Show{}}},
      {{"full"}, C{C::Set{std::nullopt, 1.0F}}},
      {{"0.3"}, C{C::Set{std::nullopt, 0.3F}}},
      {{"reset"}, C{C::ResetAll{}}},
      {{"alb'arel", "new"}, C{C::Set{Moon::Albarel, 0.0F}}},
      {{"ALB", "half"}, C{C::Set{Moon::Albarel, 0.5F}}},
      {{"albarel", "gibbous"}, C{C::Set{Moon::Albarel, 0.75F}}},
      {{"rez", "crescent"}, C{C::Set{Moon::Rezarel, 0.25F}}},
      {{"Vov'eduz", "1"}, C{C::Set{Moon::Rezarel, 1.0F}}},
      {{"rezarel", "reset"}, C{C::Reset{Moon::Rezarel}}},
  };
  for (const auto& c : cases) {
    auto parsed = moon::parse(c.words);
    ASSERT_TRUE(parsed) << ::testing::PrintToString(c.words) << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.expected) << ::testing::PrintToString(c.words);
  }
}

TEST(CommandsSky, MoonRefusals) {
  struct Case {
    Words words;
    std::string expected;
  };
  const Case cases[] = {
      {{"rez"}, quoted_refusal("rez", "needs a phase.", moon::kUsage)},
      {{"sun", "full"}, quoted_refusal("sun", "is not a moon.", moon::kUsage)},
      {{"alb", "quarter"}, quoted_refusal("quarter", "is not a phase.", moon::kUsage)},
      {{"1.2"}, quoted_refusal("1.2", "is not a phase.", moon::kUsage)},
      {{"rez", "full", "now"},
       "Too many words after @moon. @moon takes new, crescent, half, gibbous, full, a number from "
       "0 to 1 or reset, alone for both moons or after rez or alb for one."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(moon::parse(c.words).error(), c.expected) << ::testing::PrintToString(c.words);
}

TEST(CommandsSky, MoonsObeyOnlyTheMoonNamed) {
  Moons state;
  state.obey(*moon::parse({"full"}));
  EXPECT_EQ(state[Moon::Rezarel], 1.0F);
  EXPECT_EQ(state[Moon::Albarel], 1.0F);
  state.obey(*moon::parse({"rez", "reset"}));
  EXPECT_EQ(state[Moon::Rezarel], std::nullopt);
  EXPECT_EQ(state[Moon::Albarel], 1.0F);
  state.obey(*moon::parse({"alb'arel", "new"}));
  EXPECT_EQ(state[Moon::Albarel], 0.0F);
  state.obey(*moon::parse({"reset"}));
  EXPECT_EQ(state, Moons{});
}

TEST(CommandsSky, MoonPhasesFollowTheirCycles) {
  Moons state;
  const auto expected = [](double f) {
    return (primitives::math::cos(2.0 * std::numbers::pi * f) + 1.0) / 2.0;
  };
  EXPECT_EQ(state.phase(Moon::Rezarel, 0.0), 1.0);
  EXPECT_EQ(state.phase(Moon::Albarel, 0.0), expected(0.37));
  // Half a cycle in: dark; a whole cycle: full again.
  EXPECT_NEAR(state.phase(Moon::Rezarel, 5.5), 0.0, 1e-12);
  EXPECT_NEAR(state.phase(Moon::Rezarel, 11.0), 1.0, 1e-12);
  EXPECT_NEAR(state.phase(Moon::Albarel, 17.0), expected(0.37), 1e-12);
  // Days before the calendar's start wrap into the cycle instead of going negative.
  EXPECT_NEAR(state.phase(Moon::Rezarel, -2.75), expected(0.75), 1e-12);
  // A forced value wins over the calendar.
  state.obey(*moon::parse({"alb", "0.5"}));
  EXPECT_EQ(state.phase(Moon::Albarel, 3.0), 0.5);
}

TEST(CommandsSky, MoonDescription) {
  Moons state;
  EXPECT_EQ(moon::describe(state, std::nullopt),
            "Moon phases: Vov'eduz the calendar's, Alb'arel the calendar's");
  EXPECT_EQ(moon::describe(state, 0.0), "Moon phases: Vov'eduz 1.00 lit, Alb'arel " +
                                            fmt::format("{:.2f}", state.phase(Moon::Albarel, 0.0)) +
                                            " lit");
  state.obey(*moon::parse({"rez", "half"}));
  EXPECT_EQ(moon::describe(state, std::nullopt),
            "Moon phases: Vov'eduz 0.5 lit (forced), Alb'arel the calendar's");
}

TEST(CommandsSky, FogWords) {
  using C = FogCommand;
  struct Case {
    Words words;
    C expected;
  };
  const Case cases[] = {
      {{}, C{C::Show{}}},         {{"off"}, C{C::Set{0.0F}}},   {{"NONE"}, C{C::Set{0.0F}}},
      {{"reset"}, C{C::Reset{}}}, {{"default"}, C{C::Reset{}}}, {{"3"}, C{C::Set{3.0F}}},
      {{"0"}, C{C::Set{0.0F}}},   {{"1.5"}, C{C::Set{1.5F}}},
  };
  for (const auto& c : cases) {
    auto parsed = fog::parse(c.words);
    ASSERT_TRUE(parsed) << ::testing::PrintToString(c.words) << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.expected) << ::testing::PrintToString(c.words);
  }
  for (std::string bad : {"inf", "3.01", "-1", "thick"})
    EXPECT_EQ(fog::parse({bad}).error(), quoted_refusal(bad, "is not a fog density.", fog::kUsage));
  EXPECT_EQ(
      fog::parse({"1", "2"}).error(),
      "Too many words after @fog. @fog takes a number from 0 to 3 (1 is the world's own fog), "
      "off or default.");
}

TEST(CommandsSky, FogDescription) {
  EXPECT_EQ(fog::describe("Fog Density", 0.0F), "Fog density: off");
  EXPECT_EQ(fog::describe("Fog Density", -1.0F), "Fog density: off");
  EXPECT_EQ(fog::describe("Fog Density", 2.5F), "Fog density: 2.50 (Fog Density)");
  EXPECT_EQ(fog::describe("Fog Density", 0.4F), "Fog density: 0.40 (Fog Density)");
}

}  // namespace
}  // namespace ostrel::client_model
