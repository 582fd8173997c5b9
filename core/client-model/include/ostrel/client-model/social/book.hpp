#pragma once

// The one book the player has open: its pages as the server last sent them, the page shown
// and the text being edited on it. The book never sends game actions itself; it queues the
// UI requests that the interaction layer runs (the page requests, the blank-page line and
// the end of the book's range watch). The World's book operations live in book.hpp.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <ostrel/client-contract/ui_request_table.hpp>
#include <ostrel/client-contract/view_records.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/writing_messages.hpp>

namespace ostrel::client_model {

using primitives::ObjectId;

struct OpenBook {
  ObjectId book_id;
  std::uint32_t max_num_pages = 0;
  protocol::PageDataList pages;
  std::string inscription;
  ObjectId scribe_id;
  std::string scribe_name;
  bool operator==(const OpenBook&) const = default;
};

struct AddedPage {
  std::uint32_t page = 0;
  bool success = false;
  bool operator==(const AddedPage&) const = default;
};

// The UI requests a book queues; each is run as the UI request of the same name.
using BookRequest = std::variant<
    client_contract::ui_request::BookAddPage, client_contract::ui_request::BookModifyPage,
    client_contract::ui_request::BookDeletePage, client_contract::ui_request::BookPageData,
    client_contract::ui_request::BookData, client_contract::ui_request::DisplayChatText,
    client_contract::ui_request::UnregisterBookRange>;

client_contract::UiRequest to_ui_request(BookRequest request);

struct BookState {
  std::optional<OpenBook> open;
  std::uint64_t opening = 0;
  std::uint64_t page_data_applied = 0;
  std::uint64_t page_data_ignored = 0;
  std::optional<AddedPage> add_page;
  std::uint64_t add_page_responses = 0;
  std::uint64_t add_page_ignored = 0;
  std::uint64_t delete_page_responses = 0;
  client_contract::BookSessionView session;
  // The draft was edited since it was shown or saved.
  bool dirty = false;
  // The draft has been sent and not edited since.
  bool saved = false;
  std::vector<BookRequest> requests;
  // Pages deleted here; a page text the server sent before it heard of the deletion is
  // ignored.
  std::set<std::uint32_t> discarded_pages;

  // Sends the shown page: deletes the player's own page when its draft is blank, else sends
  // the draft as the page's text when the page is the player's to edit. True only when it
  // deleted the page.
  bool save(ObjectId player);
  // Turns to a page (the page after the last one adds a page); name is the book's name for
  // the blank-page line.
  void turn(std::int32_t target, ObjectId player, const std::string& name);
  // Shows the current page's text in the draft.
  void display(ObjectId player);
  void close();

  // The requests queued so far, taken in order.
  std::vector<BookRequest> take_requests();
};

// The page is the player's to edit: written by the player, or open to anyone.
bool page_is_editable(const protocol::PageData& page, ObjectId player);

}  // namespace ostrel::client_model
