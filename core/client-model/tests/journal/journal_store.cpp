#include <fmt/format.h>

#include <ostrel/client-model/journal/journal_store.hpp>

#include <gtest/gtest.h>

#include <limits>

namespace ostrel::client_model {
namespace {

using primitives::ServerTime;

namespace ja = client_contract::journal_action;
namespace jio = client_contract::journal_io;

JournalIdentity identity_of(std::string character) {
  return JournalIdentity{"/journals", "Aelvar", std::move(character)};
}

JournalPage titled(std::string title) {
  JournalPage page;
  page.title = std::move(title);
  return page;
}

// A store whose journal has loaded with the given pages.
JournalStore loaded_store(std::vector<JournalPage> pages) {
  for (std::size_t i = 0; i < pages.size(); ++i) {
    pages[i].page_number = static_cast<std::uint32_t>(i + 1);
  }
  JournalStore store;
  store.set_identity(identity_of("Ann"));
  auto load = std::get<jio::Load>(store.io.back());
  store.io.clear();
  EXPECT_FALSE(store.complete_load(load.identity, load.generation, load.revision, pages));
  store.io.clear();
  return store;
}

std::vector<std::string> titles(const JournalStore& store) {
  std::vector<std::string> out;
  for (const auto& page : store.state.pages) {
    out.push_back(page.title);
  }
  return out;
}

TEST(JournalStore, IdentityRequestsALoadAndTheLoadReplacesTheBlankJournal) {
  JournalStore store;
  store.set_identity(identity_of("Ann"));
  ASSERT_EQ(store.io.size(), 1U);
  auto load = std::get<jio::Load>(store.io[0]);
  EXPECT_EQ(load.identity, identity_of("Ann"));
  EXPECT_EQ(load.generation, 1U);
  EXPECT_TRUE(store.load_pending);
  EXPECT_EQ(store.state.pages.size(), 1U);
  EXPECT_FALSE(store.complete_load(load.identity, load.generation + 1, load.revision,
                                   std::vector<JournalPage>{titled("x")}));
  EXPECT_TRUE(store.load_pending);
  EXPECT_FALSE(store.complete_load(load.identity, load.generation, load.revision,
                                   std::vector<JournalPage>{titled("a"), titled("b")}));
  EXPECT_FALSE(store.load_pending);
  EXPECT_EQ(titles(store), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(store.state.current_page, 1U);
  EXPECT_EQ(store.state.draft.title, "a");
}

TEST(JournalStore, AddedPageReplacesTheUntouchedBlankPage) {
  auto store = loaded_store({});
  store.wall = 500;
  store.add_page(titled("note"));
  ASSERT_EQ(store.state.pages.size(), 1U);
  EXPECT_EQ(store.state.pages[0].title, "note");
  EXPECT_EQ(store.state.pages[0].page_number, 1U);
  EXPECT_EQ(store.state.pages[0].made, 500U);
  ASSERT_EQ(store.io.size(), 1U);
  EXPECT_EQ(std::get<jio::Save>(store.io[0]).pages, store.state.pages);
}

TEST(JournalStore, PagesArrivingBeforeTheLoadAreKept) {
  JournalStore store;
  store.set_identity(identity_of("Ann"));
  auto load = std::get<jio::Load>(store.io.back());
  store.add_page(titled("early"));
  EXPECT_EQ(store.waiting.size(), 1U);
  EXPECT_FALSE(store.complete_load(load.identity, load.generation, load.revision,
                                   std::vector<JournalPage>{titled("old")}));
  EXPECT_EQ(titles(store), (std::vector<std::string>{"old", "early"}));
  EXPECT_TRUE(store.waiting.empty());
}

TEST(JournalStore, PagesArrivingBeforeALoadThatIsOvertakenAreKept) {
  JournalStore store;
  store.set_identity(identity_of("Ann"));
  auto load = std::get<jio::Load>(store.io.back());
  store.add_page(titled("early"));
  // The player edits before the load completes: the late load is dropped, the page is not.
  store.apply(
      ja::SetField{store.state.generation, 1, client_contract::journal_field::Title{"mine"}},
      std::nullopt, ServerTime{1.0});
  EXPECT_FALSE(store.complete_load(load.identity, load.generation, load.revision,
                                   std::vector<JournalPage>{titled("old")}));
  EXPECT_EQ(titles(store), (std::vector<std::string>{"mine", "early"}));
}

TEST(JournalStore, AFailedLoadOpensEmptyAndNeverSaves) {
  JournalStore store;
  store.set_identity(identity_of("Ann"));
  auto load = std::get<jio::Load>(store.io.back());
  store.io.clear();
  store.add_page(titled("early"));
  EXPECT_TRUE(store.complete_load(
      load.identity, load.generation, load.revision,
      std::unexpected(JournalFileError{JournalFileError::Kind::Parse, "damaged"})));
  EXPECT_TRUE(store.read_only);
  EXPECT_EQ(titles(store), std::vector<std::string>{"early"});
  store.apply(ja::NewPage{}, std::nullopt, ServerTime{1.0});
  store.tick(100, ServerTime{1.0});
  store.tick(100, ServerTime{10.0});
  store.apply(ja::Visibility{false}, std::nullopt, ServerTime{11.0});
  EXPECT_TRUE(store.io.empty());
  // Another identity is a different file: saving is allowed again.
  store.set_identity(identity_of("Bob"));
  EXPECT_FALSE(store.read_only);
}

TEST(JournalStore, AFailedLoadOvertakenByEditsStillKeepsTheFile) {
  JournalStore store;
  store.set_identity(identity_of("Ann"));
  auto load = std::get<jio::Load>(store.io.back());
  store.io.clear();
  store.apply(ja::NewPage{}, std::nullopt, ServerTime{1.0});
  EXPECT_FALSE(store.complete_load(
      load.identity, load.generation, load.revision,
      std::unexpected(JournalFileError{JournalFileError::Kind::Read, "denied"})));
  store.apply(ja::Visibility{false}, std::nullopt, ServerTime{2.0});
  EXPECT_TRUE(store.io.empty());
}

TEST(JournalStore, DeletingPages) {
  auto store = loaded_store({titled("a"), titled("b"), titled("c")});
  store.apply(ja::Delete{2}, std::nullopt, ServerTime{0.0});
  EXPECT_EQ(titles(store), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(store.state.pages[1].page_number, 2U);
  EXPECT_EQ(store.state.current_page, 2U);
  EXPECT_EQ(store.state.draft.title, "c");
  store.apply(ja::Delete{5}, std::nullopt, ServerTime{0.0});
  EXPECT_EQ(store.state.pages.size(), 2U);

  auto single = loaded_store({titled("only")});
  single.apply(ja::Delete{1}, std::nullopt, ServerTime{0.0});
  ASSERT_EQ(single.state.pages.size(), 1U);
  JournalPage blank;
  blank.page_number = 1;
  EXPECT_EQ(single.state.pages[0], blank);
  EXPECT_TRUE(single.dirty);
}

TEST(JournalStore, TurningBeyondTheEndCapturesAndStays) {
  auto store = loaded_store({titled("a"), titled("b")});
  store.apply(ja::Goto{2}, std::nullopt, ServerTime{0.0});
  store.state.draft.notes = "typed";
  const auto revision = store.state.revision;
  store.apply(ja::Turn{5}, std::nullopt, ServerTime{0.0});
  EXPECT_EQ(store.state.current_page, 2U);
  EXPECT_EQ(store.state.pages[1].notes, "typed");
  EXPECT_EQ(store.state.revision, revision);
  store.apply(ja::Turn{-1}, std::nullopt, ServerTime{0.0});
  EXPECT_EQ(store.state.current_page, 1U);
  store.apply(ja::Turn{-100}, std::nullopt, ServerTime{0.0});
  EXPECT_EQ(store.state.current_page, 1U);
}

TEST(JournalStore, EditsMarkChangedAndSaveTwoSecondsLater) {
  auto store = loaded_store({titled("a")});
  store.tick(1000, ServerTime{10.0});
  auto draft = store.state.draft;
  const auto revision = store.state.revision;
  store.apply(ja::Edit{store.state.generation, 1, draft}, std::nullopt, ServerTime{10.0});
  EXPECT_EQ(store.state.revision, revision);
  EXPECT_FALSE(store.save_due.has_value());

  draft.notes = "new notes";
  draft.made = 77;  // not taken from an edit
  store.apply(ja::Edit{store.state.generation, 1, draft}, std::nullopt, ServerTime{10.0});
  EXPECT_EQ(store.state.pages[0].notes, "new notes");
  EXPECT_EQ(store.state.pages[0].made, 0U);
  EXPECT_EQ(store.state.pages[0].edited, 1000U);
  EXPECT_EQ(store.save_due, 12.0);
  // Edits for another page or generation do nothing.
  store.apply(ja::Edit{store.state.generation, 2, draft}, std::nullopt, ServerTime{10.0});
  store.apply(ja::Edit{store.state.generation + 1, 1, draft}, std::nullopt, ServerTime{10.0});
  store.tick(1001, ServerTime{11.9});
  EXPECT_TRUE(store.io.empty());
  store.tick(1002, ServerTime{12.0});
  ASSERT_EQ(store.io.size(), 1U);
  EXPECT_EQ(std::get<jio::Save>(store.io[0]).pages[0].notes, "new notes");
}

TEST(JournalStore, TrackTimerMakesOrReusesATimerPage) {
  auto store = loaded_store({titled("a")});
  store.apply(ja::TrackTimer{"  Dragon  ", 61}, std::nullopt, ServerTime{100.0});
  ASSERT_EQ(store.state.pages.size(), 2U);
  const auto& draft = store.state.draft;
  EXPECT_EQ(draft.label, "Timer");
  EXPECT_EQ(draft.title, "Dragon");
  EXPECT_EQ(draft.days, 0U);
  EXPECT_EQ(draft.hours, 0U);
  EXPECT_EQ(draft.minutes, 2U);
  EXPECT_TRUE(draft.timer_running);
  EXPECT_EQ(draft.timer_stamp, 161.0);
  store.apply(ja::Goto{1}, std::nullopt, ServerTime{100.0});
  store.apply(ja::TrackTimer{"DRAGON", 90000}, std::nullopt, ServerTime{200.0});
  EXPECT_EQ(store.state.pages.size(), 2U);
  EXPECT_EQ(store.state.current_page, 2U);
  EXPECT_EQ(store.state.draft.days, 1U);
  EXPECT_EQ(store.state.draft.hours, 1U);
  EXPECT_EQ(store.state.draft.minutes, 0U);
  // A blank title takes the newest heard timer's.
  store.hear("You may complete this quest again in 5s.", "Guard", ServerTime{0.0});
  store.apply(ja::TrackTimer{" ", 10}, std::nullopt, ServerTime{300.0});
  EXPECT_EQ(store.state.draft.title, store.state.heard.back().title);
}

TEST(JournalStore, TimerLinesComeOnceInTheirTick) {
  auto store = loaded_store({titled("a")});
  store.apply(ja::TrackTimer{"Dragon", 60}, std::nullopt, ServerTime{100.0});
  EXPECT_TRUE(store.tick(1, ServerTime{100.0}).empty());
  EXPECT_TRUE(store.tick(1, ServerTime{159.0}).empty());
  EXPECT_EQ(store.tick(1, ServerTime{160.0}),
            std::vector<std::string>{client_contract::timer_ready_line("Dragon")});
  EXPECT_TRUE(store.tick(1, ServerTime{170.0}).empty());
}

TEST(JournalStore, HeardTimersKeepTheNewestPerTitleAndTwentyInAll) {
  JournalStore store;
  store.hear("You may complete this quest again in 5s.", "Guard", ServerTime{0.0});
  store.hear("You may complete this quest again in 5s.", " Guard ", ServerTime{10.0});
  ASSERT_EQ(store.state.heard.size(), 1U);
  EXPECT_EQ(store.state.heard[0].title, "Quest from Guard");
  EXPECT_EQ(store.state.heard[0].ready_at, 15.0);
  for (int i = 0; i < 20; ++i) {
    store.hear("You may complete this quest again in 5s.", fmt::format("N{}", i), ServerTime{0.0});
  }
  EXPECT_EQ(store.state.heard.size(), 20U);
  EXPECT_EQ(store.state.heard.front().title, "Quest from N0");
  store.hear("nothing here", std::nullopt, ServerTime{0.0});
  EXPECT_EQ(store.state.heard.size(), 20U);
}

TEST(JournalStore, QuestTimersFromTheServer) {
  JournalStore store;
  protocol::QuestTimers message;
  message.server_time = 1000;
  message.replace = true;
  message.timers.push_back(protocol::QuestTimer{"Dragon", "", 1, 3, 60, 0, 1100});
  message.timers.push_back(protocol::QuestTimer{"Wolf", "", 0, 1, 60, 0, 0});
  message.timers.push_back(protocol::QuestTimer{"Bear", "", 0, 1, 60, 0, 0xFFFFFFFF});
  store.set_quest_timers(message, ServerTime{50.0});
  ASSERT_EQ(store.state.quests.size(), 3U);
  EXPECT_EQ(store.state.quests[0].ready_at, 150.0);
  EXPECT_EQ(store.state.quests[1].ready_at, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(store.state.quests[2].ready_at, std::nullopt);
  EXPECT_TRUE(store.state.quests_known);

  protocol::QuestTimers update;
  update.server_time = 1000;
  update.removed = {"WOLF"};
  update.timers.push_back(protocol::QuestTimer{"dragon", "", 2, 3, 60, 0, 1010});
  store.set_quest_timers(update, ServerTime{60.0});
  ASSERT_EQ(store.state.quests.size(), 2U);
  EXPECT_EQ(store.state.quests[0].name, "dragon");
  EXPECT_EQ(store.state.quests[0].solves, 2U);
  EXPECT_EQ(store.state.quests[1].name, "Bear");
}

TEST(JournalStore, SetIdentityChangeSavesTheOldJournalAndStartsAfresh) {
  auto store = loaded_store({titled("a")});
  store.state.draft.notes = "unsaved";
  store.set_identity(identity_of("Bob"));
  ASSERT_EQ(store.io.size(), 2U);
  auto save = std::get<jio::Save>(store.io[0]);
  EXPECT_EQ(save.identity, identity_of("Ann"));
  EXPECT_EQ(save.pages[0].notes, "unsaved");
  auto load = std::get<jio::Load>(store.io[1]);
  EXPECT_EQ(load.identity, identity_of("Bob"));
  EXPECT_EQ(load.generation, 2U);
  EXPECT_EQ(store.state.pages.size(), 1U);
  EXPECT_TRUE(store.state.pages[0].notes.empty());
}

TEST(JournalStore, VisibilitySortsAndSavesButNotWhileLoading) {
  JournalStore store;
  store.set_identity(identity_of("Ann"));
  store.io.clear();
  store.apply(ja::Visibility{false}, std::nullopt, ServerTime{0.0});
  EXPECT_TRUE(store.io.empty());
}

}  // namespace
}  // namespace ostrel::client_model
