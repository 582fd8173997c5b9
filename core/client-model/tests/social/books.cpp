#include <gtest/gtest.h>

#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/client-model/social/book.hpp>

#include "housing/housing_builder.hpp"

namespace ostrel::client_model {
namespace {

namespace ba = client_contract::book_action;

TEST(Books, OpeningShowsTheFirstPageWatchesTheBookAndReportsIt) {
  HousingWorld w;
  w.book_on_ground();
  w.open(pages({page(kPlayer, "Dear diary"), page(kOther, std::nullopt)}));

  const client_contract::BookSessionView v = w.world.book_session_view();
  EXPECT_EQ(v.current_page, 0);
  EXPECT_EQ(v.draft, "Dear diary");
  EXPECT_TRUE(v.editable);
  EXPECT_FALSE(v.pending);
  EXPECT_EQ(v.page_turns, 1U);
  EXPECT_EQ(w.world.book.opening, 1U);
  EXPECT_TRUE(book_requests(w.world).empty());
  EXPECT_EQ(w.notices.take(), (std::vector<Notice>{notice::BookOpened{oid(kBook)}}));
  ASSERT_EQ(w.world.object_range_checks.entries.size(), 1U);
  EXPECT_EQ(w.world.object_range_checks.entries[0].handler, RangeHandler::Book);
  EXPECT_EQ(w.world.object_range_checks.entries[0].object, oid(kBook));
}

TEST(Books, APageWithoutItsTextIsFetchedAndShownWhenItArrives) {
  HousingWorld w;
  w.open(pages({page(kOther, std::nullopt)}));
  EXPECT_EQ(book_requests(w.world), (std::vector<std::string>{"fetch 0"}));
  EXPECT_TRUE(w.world.book.session.pending);

  EXPECT_TRUE(w.world.book_page_data_response(oid(kBook), 0, page(kOther, "Once upon a time")));
  const client_contract::BookSessionView v = w.world.book_session_view();
  EXPECT_FALSE(v.pending);
  EXPECT_EQ(v.draft, "Once upon a time");
  EXPECT_FALSE(v.editable);
  EXPECT_EQ(w.world.book.page_data_applied, 1U);

  // Another book's page, or a page beyond the list, is ignored.
  EXPECT_FALSE(w.world.book_page_data_response(oid(0x7777), 0, page(kOther, "x")));
  EXPECT_FALSE(w.world.book_page_data_response(oid(kBook), 1, page(kOther, "x")));
  EXPECT_EQ(w.world.book.page_data_ignored, 2U);
}

TEST(Books, TurningPastTheLastPageAddsAPageThePlayerOwns) {
  HousingWorld w;
  w.open(pages({page(kOther, "Chapter one")}));
  w.world.book_action(ba::Turn{oid(kBook), 1});
  EXPECT_EQ(book_requests(w.world), (std::vector<std::string>{"add 0x7101"}));
  EXPECT_TRUE(w.world.book.session.pending);

  EXPECT_TRUE(w.world.book_add_page_response(oid(kBook), 1, true));
  const OpenBook& b = *w.world.book.open;
  ASSERT_EQ(b.pages.pages.size(), 2U);
  EXPECT_EQ(b.pages.pages[1].author_id, oid(kPlayer));
  EXPECT_EQ(b.pages.pages[1].author_name, "Ilsa");
  EXPECT_EQ(b.pages.pages[1].text_included, 1);
  const client_contract::BookSessionView v = w.world.book_session_view();
  EXPECT_FALSE(v.pending);
  EXPECT_TRUE(v.editable);
  EXPECT_EQ(v.current_page, 1);
  EXPECT_EQ(v.pages_added, 1U);
}

TEST(Books, AFailedOrMisplacedAddedPageFetchesTheBookAgain) {
  HousingWorld w;
  w.open(pages({page(kOther, "a")}));
  w.world.book_action(ba::Turn{oid(kBook), 1});
  book_requests(w.world);

  EXPECT_TRUE(w.world.book_add_page_response(oid(kBook), 1, false));
  EXPECT_EQ(book_requests(w.world), (std::vector<std::string>{"refetch 0x7101"}));
  EXPECT_EQ(w.world.book.session.book_data_refetches, 1U);

  // Success for a page other than the one shown moves there and refetches too.
  EXPECT_TRUE(w.world.book_add_page_response(oid(kBook), 4, true));
  EXPECT_EQ(w.world.book.session.current_page, 4);
  EXPECT_EQ(book_requests(w.world), (std::vector<std::string>{"refetch 0x7101"}));
  EXPECT_EQ(w.world.book.open->pages.pages.size(), 1U);

  EXPECT_FALSE(w.world.book_add_page_response(oid(0), 1, true));
  EXPECT_FALSE(w.world.book_add_page_response(oid(0x7777), 1, true));
  EXPECT_EQ(w.world.book.add_page_ignored, 2U);
  EXPECT_EQ(w.world.book.add_page_responses, 2U);
}

TEST(Books, TheBlankPageLineAndTheLimitsOfTurning) {
  HousingWorld w;
  w.book_on_ground();
  // The player's own blank last page is shown: turning past it only says so.
  w.open(pages({page(kOther, "a"), page(kPlayer, "")}), 4);
  w.world.book_action(ba::Turn{oid(kBook), 1});
  book_requests(w.world);
  ASSERT_EQ(w.world.book.session.current_page, 1);

  w.world.book_action(ba::Turn{oid(kBook), 2});
  EXPECT_EQ(book_requests(w.world),
            (std::vector<std::string>{"line: The Books is already open to a blank page"}));
  EXPECT_EQ(w.world.book.session.current_page, 1);

  // Two past the end always gets the line; at or beyond the book's limit nothing at all.
  w.world.book_action(ba::Turn{oid(kBook), 3});
  EXPECT_EQ(book_requests(w.world).size(), 1U);
  w.world.book_action(ba::Turn{oid(kBook), 4});
  w.world.book_action(ba::Turn{oid(kBook), -1});
  EXPECT_TRUE(book_requests(w.world).empty());
  EXPECT_EQ(w.world.book.session.current_page, 1);
}

TEST(Books, ErasingOnesOwnPageAndTurningAwayDeletesIt) {
  HousingWorld w;
  w.open(pages({page(kPlayer, "keep"), page(kPlayer, "erase me"), page(kOther, "third")}));
  w.world.book_action(ba::Turn{oid(kBook), 1});
  book_requests(w.world);
  w.world.book_action(ba::Edit{oid(kBook), 1, " \n "});
  EXPECT_TRUE(w.world.book.dirty);

  w.world.book_action(ba::Turn{oid(kBook), 2});
  // The third page moved down into the deleted one's place and is shown from its text.
  EXPECT_EQ(book_requests(w.world), (std::vector<std::string>{"delete 1"}));
  const OpenBook& b = *w.world.book.open;
  ASSERT_EQ(b.pages.pages.size(), 2U);
  EXPECT_EQ(b.pages.pages[1].page_text, "third");
  EXPECT_EQ(w.world.book.session.current_page, 1);
  EXPECT_EQ(w.world.book.session.draft, "third");

  // The server's text for the deleted index, sent before it heard of the deletion.
  EXPECT_FALSE(w.world.book_page_data_response(oid(kBook), 1, page(kPlayer, "erase me")));
  EXPECT_EQ(w.world.book.open->pages.pages[1].page_text, "third");
}

TEST(Books, EditedPagesAreSentWhenTurningAwayAndOnClose) {
  HousingWorld w;
  w.open(pages({page(kPlayer, "one"), page(kOther, "two", 1)}));
  w.world.book_action(ba::Edit{oid(kBook), 0, "one, revised"});
  w.world.book_action(ba::Turn{oid(kBook), 1});
  EXPECT_EQ(book_requests(w.world), (std::vector<std::string>{"modify 0 one, revised"}));
  EXPECT_EQ(w.world.book.open->pages.pages[0].page_text, "one, revised");

  // A page open to anyone is editable whoever wrote it.
  EXPECT_TRUE(w.world.book.session.editable);
  w.world.book_action(ba::Edit{oid(kBook), 1, "two, annotated"});
  w.world.book_action(ba::Close{oid(kBook)});
  EXPECT_EQ(book_requests(w.world),
            (std::vector<std::string>{"modify 1 two, annotated", "unwatch"}));
  EXPECT_FALSE(w.world.book.open);
  EXPECT_EQ(w.world.book.session.current_page, -1);
  EXPECT_EQ(w.world.book.session.page_turns, 0U);
}

TEST(Books, SomeoneElsesPageCannotBeEditedAndIsNeverSent) {
  HousingWorld w;
  w.open(pages({page(kOther, "theirs"), page(kOther, "more")}));
  EXPECT_FALSE(w.world.book.session.editable);
  const std::uint64_t revision = w.world.book.session.revision;
  w.world.book_action(ba::Edit{oid(kBook), 0, "mine now"});
  EXPECT_EQ(w.world.book.session.draft, "theirs");
  EXPECT_EQ(w.world.book.session.revision, revision);

  w.world.book_action(ba::Turn{oid(kBook), 1});
  w.world.book_action(ba::Close{oid(kBook)});
  EXPECT_EQ(book_requests(w.world), (std::vector<std::string>{"unwatch"}));
}

TEST(Books, ActionsForAnotherBookAreIgnored) {
  HousingWorld w;
  w.open(pages({page(kPlayer, "one"), page(kPlayer, "two")}));
  const std::uint64_t revision = w.world.book.session.revision;
  w.world.book_action(ba::Turn{oid(0x7777), 1});
  w.world.book_action(ba::Close{oid(0x7777)});
  EXPECT_TRUE(w.world.book.open);
  EXPECT_EQ(w.world.book.session.current_page, 0);
  EXPECT_EQ(w.world.book.session.revision, revision);
}

TEST(Books, ReopeningTheSameBookKeepsThePageShownClampedToTheLastPage) {
  HousingWorld w;
  w.open(pages({page(kOther, "a"), page(kOther, "b"), page(kOther, "c")}));
  w.world.book_action(ba::Turn{oid(kBook), 2});
  ASSERT_EQ(w.world.book.session.current_page, 2);

  w.open(pages({page(kOther, "a"), page(kOther, "b")}));
  EXPECT_EQ(w.world.book.session.current_page, 1);
  EXPECT_EQ(w.world.book.session.draft, "b");
  EXPECT_EQ(w.world.book.opening, 2U);

  // Another book starts at its first page.
  w.open(pages({page(kOther, "x"), page(kOther, "y")}), 10, 0x7102);
  EXPECT_EQ(w.world.book.session.current_page, 0);
}

TEST(Books, OpeningAnotherBookSavesThePageOfTheOldOne) {
  HousingWorld w;
  w.open(pages({page(kPlayer, "draft")}));
  w.world.book_action(ba::Edit{oid(kBook), 0, "final"});
  w.open(pages({page(kOther, "x")}), 10, 0x7102);
  EXPECT_EQ(book_requests(w.world), (std::vector<std::string>{"modify 0 final"}));
  EXPECT_EQ(w.world.book.open->book_id, oid(0x7102));
}

TEST(Books, FlushAfterDeletingTheLastPageShowsThePageBefore) {
  HousingWorld w;
  w.open(pages({page(kPlayer, "one"), page(kPlayer, "two")}));
  w.world.book_action(ba::Turn{oid(kBook), 1});
  w.world.book_action(ba::Edit{oid(kBook), 1, ""});
  book_requests(w.world);

  w.world.book_action(ba::Flush{oid(kBook)});
  EXPECT_EQ(book_requests(w.world), (std::vector<std::string>{"delete 1"}));
  EXPECT_EQ(w.world.book.session.current_page, 0);
  EXPECT_EQ(w.world.book.session.draft, "one");
}

TEST(Books, AQueuedRequestRunsAsTheUiRequestOfTheSameName) {
  const client_contract::UiRequest r =
      to_ui_request(client_contract::ui_request::BookPageData{oid(kBook), 2});
  EXPECT_EQ(client_contract::kind_name(r), "BookPageData");
  const auto& fetch = std::get<client_contract::ui_request::BookPageData>(r);
  EXPECT_EQ(fetch.book, oid(kBook));
  EXPECT_EQ(fetch.page, 2U);
}

}  // namespace
}  // namespace ostrel::client_model
