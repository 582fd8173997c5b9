#include <gtest/gtest.h>

#include <ostrel/app/version.hpp>
#include <regex>

namespace ostrel::app {
namespace {

TEST(Version, TextIsThreeLinesWithVersionCommitAndTarget) {
  const std::string text = version_text();
  const std::regex shape("ostrel [0-9]+\\.[0-9]+\\.[0-9]+\ncommit: [0-9a-f]{40}\ntarget: [^\n]+\n");
  EXPECT_TRUE(std::regex_match(text, shape)) << text;
  EXPECT_NE(text.find(std::string(build_commit())), std::string::npos);
}

}  // namespace
}  // namespace ostrel::app
