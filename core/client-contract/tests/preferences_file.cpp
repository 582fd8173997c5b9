#include <gtest/gtest.h>

#include <ostrel/client-contract/preferences_file.hpp>
#include <string>
#include <vector>

namespace ostrel::client_contract {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::string text_of_bytes(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(PreferencesFile, RefusesSixteenBitTextAndZeroBytes) {
  for (std::string_view bad :
       {std::string_view("\xFF\xFE[a]\r\n", 6), std::string_view("\xFE\xFF[a]\r\n", 6),
        std::string_view("[a]\nx=1\0y\n", 10)}) {
    const auto doc = UserPreferences::from_bytes(bytes_of(bad));
    ASSERT_FALSE(doc.has_value());
    EXPECT_EQ(message(doc.error()), "the preferences file is not 8-bit text");
  }
}

// Files written by another program come back byte for byte.
TEST(PreferencesFile, RoundTripsEveryLineItHad) {
  const std::string_view files[] = {
      "[Sound]\nSoundVolume=0.5\n",
      "[Sound]\r\nSoundVolume=0.5\r\n",
      "; comment\n\n[Sound]\nSoundVolume = 0.5\n# another\nnot an entry\n =blank key\n",
      "top=1\n[Render]\nFieldOfView=90\n[Empty]\n\n",
      "[a]\nx=1\nx=2\n",
      "\xEF\xBB\xBF[Sound]\nSoundVolume=1\n",
      "[Chat]\nName=Jos\xE9\n",
      "[Chat]\nName=Jos\xC3\xA9\n",
      "\xEF\xBB\xBF[Chat]\nName=Jos\xE9\n",
      "[Sound]\nSoundVolume=1\n\n\n",
      "  [Spaced]  \n  Key=1\n",
  };
  for (auto file : files) {
    const auto doc = UserPreferences::from_bytes(bytes_of(file));
    ASSERT_TRUE(doc.has_value()) << file;
    EXPECT_EQ(text_of_bytes(doc->to_bytes()), file);
  }
}

TEST(PreferencesFile, ReadsWindows1252WhenTheBytesAreNotUtf8) {
  const auto doc = UserPreferences::from_bytes(bytes_of("[Chat]\nName=Jos\xE9\n"));
  ASSERT_TRUE(doc.has_value());
  EXPECT_TRUE(doc->cp1252);
  EXPECT_EQ(doc->get("Chat.Name"), "Jos\xC3\xA9");
  const auto utf8 = UserPreferences::from_bytes(bytes_of("[Chat]\nName=Jos\xC3\xA9\n"));
  EXPECT_FALSE(utf8->cp1252);
}

// A UTF-8 mark in front of Windows-1252 text must not hide the first section.
TEST(PreferencesFile, MarkBeforeWindows1252TextKeepsTheFirstSection) {
  const auto doc = UserPreferences::from_bytes(bytes_of("\xEF\xBB\xBF[Sound]\nVolume=\xE9\n"));
  ASSERT_TRUE(doc.has_value());
  EXPECT_TRUE(doc->cp1252);
  EXPECT_EQ(doc->get("Sound.Volume"), "\xC3\xA9");
}

TEST(PreferencesFile, KeysKeepTheirSpacingAndTheLastDuplicateWins) {
  auto doc = UserPreferences::parse("[Sound]\nSoundVolume = 0.5\n[a]\nx=1\nx=2\n");
  ASSERT_EQ(doc.entries.size(), 3u);
  EXPECT_EQ(doc.entries[0].first, "Sound.SoundVolume ");
  EXPECT_EQ(doc.entries[0].second, " 0.5");
  EXPECT_FALSE(doc.get("Sound.SoundVolume").has_value());
  EXPECT_EQ(doc.get("A.X"), "2");
  EXPECT_TRUE(doc.write_profile_string("a", "x", "3"));
  EXPECT_EQ(doc.to_text(), "[Sound]\nSoundVolume = 0.5\n[a]\nx=1\nx=3\n");
  EXPECT_FALSE(doc.write_profile_string("a", "x", "3"));
  EXPECT_TRUE(doc.write_profile_string("Sound", "SoundVolume", "1.00"));
  EXPECT_EQ(doc.to_text(), "[Sound]\nSoundVolume = 0.5\nSoundVolume=1.00\n[a]\nx=1\nx=3\n");
}

TEST(PreferencesFile, NewEntriesGoWhereTheSectionIs) {
  struct Case {
    const char* before;
    const char* section;
    const char* after;
  };
  const Case cases[] = {
      // After the section's last entry, before what followed it.
      {"[A]\nx=1\n\n; note\n[B]\ny=2\n", "A", "[A]\nx=1\nnew=v\n\n; note\n[B]\ny=2\n"},
      // An empty section: right after its header.
      {"[A]\n; c\n[B]\ny=2\n", "A", "[A]\nnew=v\n; c\n[B]\ny=2\n"},
      {"[B]\ny=1\n[A]\n[C]\nz=1\n", "a", "[B]\ny=1\n[A]\nnew=v\n[C]\nz=1\n"},
      // A new section goes after the last entry, before the lines that ended the file.
      {"[B]\ny=1\n; end\n\n", "A", "[B]\ny=1\n[A]\nnew=v\n; end\n\n"},
      {"", "A", "[A]\nnew=v\n"},
  };
  for (const auto& c : cases) {
    auto doc = UserPreferences::parse(c.before);
    EXPECT_TRUE(doc.write_profile_string(c.section, "new", "v"));
    EXPECT_EQ(doc.to_text(), c.after) << c.before;
    EXPECT_EQ(doc.get(std::string(c.section) + ".new"), "v");
  }
}

TEST(PreferencesFile, CarriageReturnsAreKeptForAddedLinesToo) {
  auto doc = UserPreferences::parse("[A]\nx=1\r\n");
  EXPECT_TRUE(doc.crlf);
  doc.write_profile_string("B", "y", "2");
  EXPECT_EQ(doc.to_text(), "[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
}

TEST(PreferencesFile, EmptyAndLineEndOnlyTexts) {
  EXPECT_EQ(UserPreferences::parse("").to_text(), "\n");
  EXPECT_EQ(UserPreferences::parse("\n").to_text(), "\n");
  EXPECT_EQ(UserPreferences::parse("x=1").to_text(), "x=1\n");
  EXPECT_EQ(UserPreferences::parse("x=1\n\n").to_text(), "x=1\n\n");
}

// Writing must never add entries the caller did not name.
TEST(PreferencesFile, RefusesTextsThatWouldInjectEntries) {
  auto doc = UserPreferences::parse("[A]\nx=1\n");
  EXPECT_FALSE(doc.write_profile_string("A", "x", "1\n[B]\ny=2"));
  EXPECT_FALSE(doc.write_profile_string("A", "x=2", "1"));
  EXPECT_FALSE(doc.write_profile_string("A]\n[B", "y", "1"));
  EXPECT_FALSE(doc.write_profile_string("A", "y\r", "1"));
  EXPECT_FALSE(doc.write_profile_string("A]", "y", "1"));
  EXPECT_EQ(doc.to_text(), "[A]\nx=1\n");
}

TEST(PreferencesFile, BlockListIsASortedSetOfTrimmedLines) {
  const auto set = overlay_blocklist::parse("# comment\n\nalpha\n  beta  \nalpha\n");
  EXPECT_EQ(set, (std::set<std::string>{"alpha", "beta"}));
}

}  // namespace
}  // namespace ostrel::client_contract
