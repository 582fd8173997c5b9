#include <ostrel/client-model/journal/journal_file.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ostrel::client_model {
namespace {

using primitives::ServerTime;

namespace ja = client_contract::journal_action;

std::filesystem::path fresh_folder(std::string_view name) {
  auto folder = std::filesystem::path(::testing::TempDir()) / "journal_file_tests" / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_all(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

JournalPage sample_page() {
  JournalPage page;
  page.label = "Advocate, Timer";
  page.title = "Dragon";
  page.notes = "first line\nsecond line";
  page.page_number = 1;
  page.timer_stamp = 12.5;
  page.days = 1;
  page.hours = 2;
  page.minutes = 3;
  page.ns = -21.95;
  page.ew = 33.5;
  page.timer_running = true;
  page.location_set = true;
  page.made = 1700000000;
  page.edited = 1700000100;
  page.from = "Guard";
  return page;
}

TEST(JournalFile, SavedTextPinsTheFormat) {
  JournalPage plain;
  plain.page_number = 2;
  EXPECT_EQ(journal::save_pages_text({sample_page(), plain}),
            "<NEWP>\n<LABE> Advocate, Timer\n<TITL> Dragon\n<NOTE> first line\tsecond line\n"
            "<DAYS> 1\n<HOUR> 2\n<MINU> 3\n<LOC?> TRUE\n<LOCX> 33.500000\n<LOCY> -21.950000\n"
            "<TIM?> TRUE\n<MADE> 1700000000\n<EDIT> 1700000100\n<FROM> Guard\n"
            "<TIME> 12.500000\n\n"
            "<NEWP>\n<LABE> \n<TITL> \n<NOTE> \n<DAYS> 0\n<HOUR> 0\n<MINU> 0\n<LOC?> FALSE\n"
            "<LOCX> 0.000000\n<LOCY> 0.000000\n<TIM?> FALSE\n<TIME> 0.000000\n\n");
}

TEST(JournalFile, TextRoundTripsAndLineBreaksCannotForgeTags) {
  JournalPage forged = sample_page();
  forged.title = "evil\n<NEWP>";
  auto pages = journal::parse_pages(journal::save_pages_text({sample_page(), forged}));
  ASSERT_TRUE(pages.has_value());
  ASSERT_EQ(pages->size(), 2U);
  EXPECT_EQ((*pages)[0], sample_page());
  EXPECT_EQ((*pages)[1].title, "evil <NEWP>");
  EXPECT_EQ((*pages)[1].page_number, 2U);
}

TEST(JournalFile, ParsingTable) {
  auto parsed = journal::parse_pages(
      "\r\n  <NEWP>\r\n<DAYS> +4\r\n<HOUR> x\r\n<MINU>\t7 more\r\n<PNUM> 9\r\n<LOC?> true\r\n"
      "<TIM?> TRUE\r\n<MADE> 18446744073709551615\r\n<LOCX> +1.5\r\n<ODD> ignored\r\n");
  ASSERT_TRUE(parsed.has_value());
  ASSERT_EQ(parsed->size(), 1U);
  const auto& page = (*parsed)[0];
  EXPECT_EQ(page.days, 4U);
  EXPECT_EQ(page.hours, 0U);
  EXPECT_EQ(page.minutes, 7U);
  EXPECT_EQ(page.page_number, 1U);
  EXPECT_FALSE(page.location_set);
  EXPECT_TRUE(page.timer_running);
  EXPECT_EQ(page.made, 18446744073709551615ULL);
  EXPECT_EQ(page.ew, 1.5);
  EXPECT_TRUE(journal::parse_pages(" \n\n").value().empty());
  auto bad = journal::parse_pages("\n<TITL> before any page\n<NEWP>\n");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind, JournalFileError::Kind::Parse);
  EXPECT_EQ(bad.error().message(),
            "The journal file is damaged: line 2 comes before the first page.");
}

TEST(JournalFile, MissingFileIsAnEmptyJournalAndByteOrderMarkIsAccepted) {
  auto folder = fresh_folder("missing");
  JournalIdentity identity{folder, "Aelvar", "Ann"};
  EXPECT_EQ(journal::load_file(identity).value(), std::vector<JournalPage>{});
  write_all(identity.client_path(), "\xEF\xBB\xBF<NEWP>\n<TITL> Hello\n");
  auto pages = journal::load_file(identity);
  ASSERT_TRUE(pages.has_value());
  ASSERT_EQ(pages->size(), 1U);
  EXPECT_EQ((*pages)[0].title, "Hello");
}

TEST(JournalFile, SaveWritesThroughATemporaryFileAndCreatesTheFolder) {
  auto folder = fresh_folder("save") / "deeper";
  JournalIdentity identity{folder, "Aelvar", "Ann"};
  ASSERT_TRUE(journal::save_file(identity, {sample_page()}).has_value());
  EXPECT_EQ(read_all(identity.client_path()), journal::save_pages_text({sample_page()}));
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
    ++files;
  }
  EXPECT_EQ(files, 1U);
}

TEST(JournalFile, SaveFailureIsReportedAndTheOldFileKept) {
  auto folder = fresh_folder("blocked");
  JournalIdentity identity{folder, "Aelvar", "Ann"};
  write_all(identity.client_path(), "<NEWP>\n<TITL> old\n");
  // A folder where the temporary file would go makes the write fail.
  auto temporary = identity.client_path();
  temporary += ".saving";
  std::filesystem::create_directories(temporary / "x");
  auto saved = journal::save_file(identity, {sample_page()});
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().kind, JournalFileError::Kind::Write);
  EXPECT_EQ(read_all(identity.client_path()), "<NEWP>\n<TITL> old\n");

  JournalStore store;
  store.set_identity(identity);
  journal::serve_io(store);
  store.apply(ja::NewPage{}, std::nullopt, ServerTime{0.0});
  store.apply(ja::Visibility{false}, std::nullopt, ServerTime{0.0});
  auto lines = journal::serve_io(store);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0].chat_type, 26U);
  EXPECT_TRUE(lines[0].text.starts_with("Your journal could not be saved: "));
  EXPECT_EQ(store.state.page_saves, 0U);
}

// Every damaged file survives a session of edits and saves byte for byte.
TEST(JournalFile, DamagedJournalsSurviveUnchanged) {
  struct Case {
    std::string name;
    std::string bytes;
    bool make_unreadable;
  };
  const Case cases[] = {
      {"garbage", "this is not a journal\n<NEWP>\n", false},
      {"bad_utf8", "<NEWP>\n<TITL> caf\xE9\n", false},
      {"bom_then_garbage", "\xEF\xBB\xBFnotes without a page\n", false},
      {"binary", std::string("\x00\x01\x02<NEWP>", 9), false},
      {"unreadable", "<NEWP>\n<TITL> locked\n", true},
  };
  for (const auto& c : cases) {
    auto folder = fresh_folder(c.name);
    JournalIdentity identity{folder, "Aelvar", "Ann"};
    const auto path = identity.client_path();
    if (c.make_unreadable) {
      // A folder in the file's place cannot be read as a journal.
      std::filesystem::create_directories(path);
      write_all(path / "inside", c.bytes);
    } else {
      write_all(path, c.bytes);
    }

    JournalStore store;
    store.set_identity(identity);
    auto lines = journal::serve_io(store);
    ASSERT_EQ(lines.size(), 2U) << c.name;
    EXPECT_EQ(lines[0].text, kJournalLoadProblemLine);
    EXPECT_EQ(lines[1].text, kJournalReadOnlyLine);
    EXPECT_TRUE(store.read_only) << c.name;

    store.add_page(JournalPage{});
    store.apply(ja::NewPage{}, std::nullopt, ServerTime{1.0});
    store.apply(ja::SetField{store.state.generation, store.state.current_page,
                             client_contract::journal_field::Notes{"typed"}},
                std::nullopt, ServerTime{1.0});
    store.tick(100, ServerTime{1.0});
    store.tick(100, ServerTime{5.0});
    store.apply(ja::Visibility{false}, std::nullopt, ServerTime{6.0});
    EXPECT_TRUE(journal::serve_io(store).empty()) << c.name;
    if (c.make_unreadable) {
      EXPECT_TRUE(std::filesystem::is_directory(path)) << c.name;
      EXPECT_EQ(read_all(path / "inside"), c.bytes) << c.name;
    } else {
      EXPECT_EQ(read_all(path), c.bytes) << c.name;
    }
  }
}

TEST(JournalFile, ServiceLoadsThenSavesAGoodJournal) {
  auto folder = fresh_folder("good");
  JournalIdentity identity{folder, "Aelvar", "Ann"};
  write_all(identity.client_path(), journal::save_pages_text({sample_page()}));
  JournalStore store;
  store.set_identity(identity);
  EXPECT_TRUE(journal::serve_io(store).empty());
  EXPECT_EQ(store.state.page_loads, 1U);
  ASSERT_EQ(store.state.pages.size(), 1U);
  EXPECT_EQ(store.state.pages[0].title, "Dragon");
  store.apply(ja::NewPage{}, std::nullopt, ServerTime{0.0});
  store.apply(ja::Visibility{false}, std::nullopt, ServerTime{0.0});
  EXPECT_TRUE(journal::serve_io(store).empty());
  EXPECT_EQ(store.state.page_saves, 1U);
  auto reread = journal::load_file(identity);
  ASSERT_TRUE(reread.has_value());
  EXPECT_EQ(reread->size(), 2U);
}

}  // namespace
}  // namespace ostrel::client_model
