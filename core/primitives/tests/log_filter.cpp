#include <ostrel/primitives/log_filter.hpp>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ostrel::primitives::log {
namespace {

TEST(LogFilter, TheLongestDirectiveEndingAtASeparatorDecides) {
  struct Case {
    std::string_view filter;
    Level level;
    std::string_view target;
    bool accepted;
  };
  constexpr Case kCases[] = {
      {"", Level::Info, "ostrel::dat", true},
      {"", Level::Debug, "ostrel::dat", false},
      {"debug", Level::Debug, "ostrel::dat", true},
      {"DEBUG", Level::Trace, "ostrel::dat", false},
      {"warn", Level::Info, "ostrel::dat", false},
      {"warn", Level::Error, "ostrel::dat", true},
      {"off", Level::Error, "ostrel::dat", false},
      {"ostrel::dat=trace", Level::Trace, "ostrel::dat", true},
      {"ostrel::dat=trace", Level::Trace, "ostrel::dat::store", true},
      {"ostrel::dat=trace", Level::Trace, "ostrel::database", false},
      {"ostrel::dat=trace", Level::Info, "ostrel::database", true},
      {"ostrel::dat=trace", Level::Debug, "ostrel::database", false},
      {"warn,ostrel::dat=trace", Level::Info, "ostrel::transport", false},
      {"ostrel=warn,ostrel::dat=debug", Level::Debug, "ostrel::dat::store", true},
      {"ostrel=warn,ostrel::dat=debug", Level::Info, "ostrel::transport", false},
      {"ostrel::dat=debug,ostrel=warn", Level::Debug, "ostrel::dat", true},
      {"ostrel::dat::store=off,ostrel::dat=trace", Level::Error, "ostrel::dat::store", false},
      {"ostrel::dat::store=off,ostrel::dat=trace", Level::Trace, "ostrel::dat::folder", true},
      {"ostrel::dat=trace,ostrel::dat=error", Level::Warn, "ostrel::dat", false},
      {" info , ostrel::trace::net = Trace ,", Level::Trace, "ostrel::trace::net", true},
      {"velmir::plugin=debug", Level::Debug, "velmir::plugin", true},
  };
  for (const Case& c : kCases) {
    const auto filter = TargetFilter::parse(c.filter);
    ASSERT_TRUE(filter.has_value()) << c.filter << ": " << filter.error();
    EXPECT_EQ(filter->accepts(c.level, c.target), c.accepted)
        << '"' << c.filter << "\" " << level_name(c.level) << ' ' << c.target;
  }
}

TEST(LogFilter, MostVerboseIsTheWidestLevelAnyTargetTakes) {
  struct Case {
    std::string_view filter;
    Level most_verbose;
  };
  constexpr Case kCases[] = {
      {"", Level::Info},
      {"trace", Level::Trace},
      {"warn,ostrel::dat=debug", Level::Debug},
      {"debug,ostrel::dat=error", Level::Debug},
      {"off", Level::Error},
      {"off,ostrel::dat=off", Level::Error},
  };
  for (const Case& c : kCases) {
    const auto filter = TargetFilter::parse(c.filter);
    ASSERT_TRUE(filter.has_value()) << c.filter;
    EXPECT_EQ(filter->most_verbose(), c.most_verbose) << c.filter;
  }
  EXPECT_EQ(TargetFilter::at(Level::Warn).most_verbose(), Level::Warn);
  EXPECT_FALSE(TargetFilter::at(Level::Warn).accepts(Level::Info, "ostrel::dat"));
}

TEST(LogFilter, ATextThatIsNoFilterIsRefusedWithWhatIsWrong) {
  struct Case {
    std::string_view filter;
    std::string_view message;
  };
  constexpr Case kCases[] = {
      {"ostrel=loud", "\"loud\" is not a level (error, warn, info, debug, trace or off)"},
      {"loud", "\"loud\" is not a level (error, warn, info, debug, trace or off)"},
      {"info,ostrel::dat=", "\"\" is not a level (error, warn, info, debug, trace or off)"},
      {"=debug", "the directive \"=debug\" names no target"},
      {"ostrel dat=debug", "\"ostrel dat\" is not a target name"},
      {"ostrel::dat=debug=trace",
       "\"debug=trace\" is not a level (error, warn, info, debug, trace or off)"},
  };
  for (const Case& c : kCases) {
    const auto filter = TargetFilter::parse(c.filter);
    ASSERT_FALSE(filter.has_value()) << c.filter;
    EXPECT_EQ(filter.error(), c.message) << c.filter;
  }
}

}  // namespace
}  // namespace ostrel::primitives::log
