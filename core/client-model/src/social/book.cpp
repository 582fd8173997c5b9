#include <ostrel/client-model/social/book.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include <ostrel/client-contract/contract_helpers.hpp>
#include <ostrel/client-model/inventory/inventory_lock.hpp>
#include <ostrel/client-model/objects/names.hpp>
#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

namespace ui = client_contract::ui_request;

namespace {

constexpr std::int64_t kMaxPageIndex = std::numeric_limits<std::int32_t>::max();

// Page counts and indexes are compared in 64 bits: the server's page index is unsigned and
// the shown page is signed, and a list can in principle be longer than an i32 counts.
std::int64_t page_count(const OpenBook& book) {
  return std::min<std::int64_t>(static_cast<std::int64_t>(book.pages.pages.size()), kMaxPageIndex);
}

ObjectId player_of(const World& world) {
  return world.objects.player.value_or(ObjectId{});
}

}  // namespace

client_contract::UiRequest to_ui_request(BookRequest request) {
  return std::visit([](auto&& r) -> client_contract::UiRequest { return std::move(r); },
                    std::move(request));
}

bool page_is_editable(const protocol::PageData& page, ObjectId player) {
  return page.author_id == player || page.ignore_author != 0;
}

bool BookState::save(ObjectId player) {
  if (session.pending || saved || !open) {
    return false;
  }
  const std::int64_t current = session.current_page;
  if (current < 0 || current >= static_cast<std::int64_t>(open->pages.pages.size())) {
    return false;
  }
  const auto index = static_cast<std::uint32_t>(current);
  std::vector<protocol::PageData>& pages = open->pages.pages;
  protocol::PageData& page = pages[index];
  if (page.author_id == player && client_contract::text_is_blank(session.draft)) {
    requests.emplace_back(ui::BookDeletePage{open->book_id, index});
    dirty = false;
    saved = true;
    pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(index));
    discarded_pages.insert(index);
    session.editable = false;
    ++session.revision;
    return true;
  }
  if (!page_is_editable(page, player)) {
    return false;
  }
  page.page_text = session.draft;
  requests.emplace_back(ui::BookModifyPage{open->book_id, index, session.draft});
  dirty = false;
  saved = true;
  return false;
}

void BookState::turn(std::int32_t target, ObjectId player, const std::string& name) {
  if (!open || target < 0 || session.pending ||
      static_cast<std::int64_t>(target) >= static_cast<std::int64_t>(open->max_num_pages)) {
    return;
  }
  if (target == session.current_page) {
    return;
  }
  const std::int64_t n = page_count(*open);
  const std::int64_t last = n - 1;
  const bool last_is_own_blank =
      n > 0 && open->pages.pages[static_cast<std::size_t>(last)].author_id == player &&
      client_contract::text_is_blank(session.draft);
  if (target > n || (session.current_page == last && target > last && last_is_own_blank)) {
    ui::DisplayChatText line;
    line.feedback =
        client_contract::Feedback{client_contract::feedback_kind::Local{}, std::nullopt};
    line.channel = kChatError;
    line.text = fmt::format("The {} is already open to a blank page", name);
    requests.emplace_back(std::move(line));
    return;
  }
  const std::int32_t before = session.current_page;
  if (save(player) && before < target) {
    --target;
  }
  session.current_page = target;
  ++session.page_turns;
  dirty = false;
  saved = false;
  const auto index = static_cast<std::uint32_t>(target);
  if (index >= open->pages.pages.size()) {
    requests.emplace_back(ui::BookAddPage{open->book_id});
  } else if (open->pages.pages[index].text_included != 0) {
    display(player);
    return;
  } else {
    discarded_pages.erase(index);
    requests.emplace_back(ui::BookPageData{open->book_id, index});
  }
  session.pending = true;
  session.editable = false;
  session.draft.clear();
  ++session.revision;
}

void BookState::display(ObjectId player) {
  const protocol::PageData* page = nullptr;
  if (open && session.current_page >= 0 &&
      static_cast<std::size_t>(session.current_page) < open->pages.pages.size()) {
    page = &open->pages.pages[static_cast<std::size_t>(session.current_page)];
  }
  session.draft = page != nullptr ? page->page_text.value_or(std::string()) : std::string();
  session.editable = page != nullptr && page_is_editable(*page, player);
  dirty = false;
  saved = false;
  ++session.revision;
}

void BookState::close() {
  open.reset();
  session.draft.clear();
  ++session.revision;
  session.current_page = -1;
  dirty = false;
  saved = false;
  session.page_turns = 0;
  session.pages_added = 0;
  session.book_data_refetches = 0;
  session.pending = false;
  session.editable = false;
}

std::vector<BookRequest> BookState::take_requests() {
  return std::exchange(requests, {});
}

void World::open_book(ObjectId book_id, std::uint32_t max_num_pages, protocol::PageDataList pages,
                      std::string inscription, ObjectId scribe_id, std::string scribe_name,
                      NoticeSink& notices, primitives::ServerTime now) {
  const ObjectId me = player_of(*this);
  std::optional<std::int32_t> previous_page;
  if (book.open) {
    book.save(me);
    if (book.open->book_id == book_id) {
      previous_page = book.session.current_page;
    }
  }
  book.open = OpenBook{book_id,   max_num_pages,         std::move(pages), std::move(inscription),
                       scribe_id, std::move(scribe_name)};
  book.session.draft.clear();
  ++book.session.revision;
  book.session.current_page = -1;
  book.saved = false;
  book.dirty = false;
  book.session.page_turns = 0;
  book.session.pages_added = 0;
  book.session.book_data_refetches = 0;
  book.session.pending = false;
  book.session.editable = false;
  book.discarded_pages.clear();

  const std::int64_t last = page_count(*book.open) - 1;
  const std::int64_t wanted = previous_page.value_or(0);
  const std::int64_t target = std::max<std::int64_t>(std::min(last, wanted), 0);
  book.turn(static_cast<std::int32_t>(target), me, std::string());

  ++book.opening;
  register_book_range_check(book_id, now);
  notices.emit(notice::BookOpened{book_id});
}

void World::book_action(const client_contract::BookAction& action) {
  const ObjectId me = player_of(*this);
  std::visit(
      [&](const auto& a) {
        if (!book.open || a.book != book.open->book_id) {
          return;
        }
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, client_contract::book_action::Close>) {
          book.save(me);
          book.requests.emplace_back(ui::UnregisterBookRange{});
          book.close();
        } else if constexpr (std::is_same_v<A, client_contract::book_action::Flush>) {
          const std::int32_t old = book.session.current_page;
          if (book.save(me)) {
            book.session.current_page = -1;
            const std::int64_t last = page_count(*book.open) - 1;
            const std::int64_t target =
                std::max<std::int64_t>(std::min<std::int64_t>(last, old), 0);
            book.turn(static_cast<std::int32_t>(target), me, std::string());
          }
        } else if constexpr (std::is_same_v<A, client_contract::book_action::Turn>) {
          const std::int32_t old = book.session.current_page;
          const std::uint64_t revision = book.session.revision;
          book.turn(a.page, me, display_name_of(*this, a.book, NameForm::Plural));
          if (a.page != old && book.session.revision == revision) {
            ++book.session.revision;
          }
        } else {
          if (a.page != book.session.current_page || book.session.pending ||
              !book.session.editable) {
            return;
          }
          if (a.text != book.session.draft) {
            book.session.draft = a.text;
            book.dirty = true;
            book.saved = false;
            ++book.session.revision;
          }
        }
      },
      action);
}

bool World::book_add_page_response(ObjectId book_id, std::uint32_t page, bool success) {
  if (book_id.value == 0 || !book.open || book.open->book_id != book_id) {
    ++book.add_page_ignored;
    return false;
  }
  book.add_page = AddedPage{page, success};
  ++book.add_page_responses;
  const ObjectId me = player_of(*this);
  if (success && static_cast<std::int64_t>(page) == book.session.current_page) {
    std::vector<protocol::PageData>& pages = book.open->pages.pages;
    protocol::PageData added;
    added.author_id = me;
    if (const Weenie* w = objects.weenie(me)) {
      added.author_name = w->pwd.name;
    }
    added.text_included = 1;
    added.ignore_author = 0;
    added.page_text = std::string();
    const std::size_t at = std::min<std::size_t>(page, pages.size());
    pages.insert(pages.begin() + static_cast<std::ptrdiff_t>(at), std::move(added));
    book.session.pending = false;
    ++book.session.pages_added;
    book.display(me);
    return true;
  }
  if (success) {
    book.session.current_page =
        static_cast<std::int32_t>(std::min<std::int64_t>(page, kMaxPageIndex));
  }
  book.requests.emplace_back(ui::BookData{book_id});
  ++book.session.book_data_refetches;
  ++book.session.revision;
  return true;
}

bool World::book_page_data_response(ObjectId book_id, std::uint32_t page, protocol::PageData data) {
  if (book.discarded_pages.contains(page) || !book.open || book.open->book_id != book_id ||
      page >= book.open->pages.pages.size()) {
    ++book.page_data_ignored;
    return false;
  }
  protocol::PageData& slot = book.open->pages.pages[page];
  slot = std::move(data);
  ++book.page_data_applied;
  book.session.pending = false;
  if (static_cast<std::int64_t>(page) == book.session.current_page) {
    book.session.draft = slot.page_text.value_or(std::string());
    book.session.editable = page_is_editable(slot, player_of(*this));
    book.dirty = false;
    book.saved = false;
  }
  ++book.session.revision;
  return true;
}

client_contract::BookSessionView World::book_session_view() const {
  return book.session;
}

}  // namespace ostrel::client_model
