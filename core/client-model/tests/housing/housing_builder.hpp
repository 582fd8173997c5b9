#pragma once

// A world for the book, contract and house tests: the commerce test world with a book, house
// profiles and cost lines made in one line, and readable forms of the queued book requests
// and the payment effects.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include <ostrel/client-model/housing/house_state.hpp>
#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/client-model/social/book.hpp>

#include "commerce/commerce_builder.hpp"

namespace ostrel::client_model {
namespace {

constexpr std::uint32_t kBook = 0x7101;
constexpr std::uint32_t kOther = 0x50000009;
constexpr std::uint32_t kCrystal = 0x7201;
constexpr std::uint32_t kHouse = 0x7202;

inline protocol::PageData page(std::uint32_t author, std::optional<std::string> text,
                               std::int32_t ignore_author = 0) {
  protocol::PageData p;
  p.author_id = oid(author);
  p.author_name = author == kPlayer ? "Ilsa" : "Orm";
  p.text_included = text ? 1 : 0;
  p.ignore_author = ignore_author;
  p.page_text = std::move(text);
  return p;
}

inline protocol::PageDataList pages(std::vector<protocol::PageData> list,
                                    std::int32_t max_pages = 10) {
  return protocol::PageDataList{max_pages, 1000, std::move(list)};
}

// One line per queued request: "add", "modify 1 text", "delete 2", "fetch 0", "refetch",
// "line: text", "unwatch".
inline std::vector<std::string> book_requests(World& world) {
  namespace ui = client_contract::ui_request;
  std::vector<std::string> out;
  for (BookRequest& r : world.book.take_requests()) {
    out.push_back(std::visit(
        [&](const auto& q) -> std::string {
          using Q = std::decay_t<decltype(q)>;
          if constexpr (std::is_same_v<Q, ui::BookAddPage>) {
            return fmt::format("add {:#x}", q.book.value);
          } else if constexpr (std::is_same_v<Q, ui::BookModifyPage>) {
            return fmt::format("modify {} {}", q.page, q.text);
          } else if constexpr (std::is_same_v<Q, ui::BookDeletePage>) {
            return fmt::format("delete {}", q.page);
          } else if constexpr (std::is_same_v<Q, ui::BookPageData>) {
            return fmt::format("fetch {}", q.page);
          } else if constexpr (std::is_same_v<Q, ui::BookData>) {
            return fmt::format("refetch {:#x}", q.book.value);
          } else if constexpr (std::is_same_v<Q, ui::DisplayChatText>) {
            EXPECT_EQ(q.channel, 26U);
            EXPECT_EQ(q.feedback, (client_contract::Feedback{
                                      client_contract::feedback_kind::Local{}, std::nullopt}));
            return "line: " + q.text;
          } else {
            return "unwatch";
          }
        },
        r));
  }
  return out;
}

inline protocol::HousePayment cost(std::uint32_t wcid, std::int32_t num, std::string name,
                                   std::string plural = {}, std::int32_t paid = 0) {
  return protocol::HousePayment{num, paid, wcid, std::move(name), std::move(plural)};
}

inline protocol::HouseProfileMessage house_profile(std::vector<protocol::HousePayment> buy,
                                                   std::vector<protocol::HousePayment> rent,
                                                   std::uint32_t owner = 0) {
  protocol::HouseProfileMessage m;
  m.covenant_crystal = oid(kCrystal);
  m.profile.id = oid(kHouse);
  m.profile.owner = oid(owner);
  m.profile.name = "Cottage";
  m.profile.house_type = 1;
  m.profile.buy = std::move(buy);
  m.profile.rent = std::move(rent);
  return m;
}

struct HousingWorld : CommerceWorld {
  HousingWorld() { player(); }

  Weenie& book_on_ground(std::string name = "Book") {
    Weenie& b = add(kBook, std::move(name));
    b.pwd.obj_type = 0x2000;
    b.pwd.use_radius = 2.0F;
    return b;
  }

  void open(protocol::PageDataList list, std::uint32_t max_pages = 10, std::uint32_t book = kBook,
            double now = 5.0) {
    world.open_book(oid(book), max_pages, std::move(list), "", oid(0), "", notices,
                    ServerTime{now});
  }

  // Carried item of a kind, with an optional stack size.
  Weenie& item(std::uint32_t id, std::uint32_t wcid, std::uint16_t stack = 1,
               std::uint32_t container = kPlayer) {
    return carry(
        id,
        goods("Thing", wcid, 0, 1, stack > 1 ? std::optional<std::uint16_t>(stack) : std::nullopt),
        container);
  }
};

inline std::string effect_form(const PaymentEffect& effect) {
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, payment_effect::HouseSplitItem>) {
          return fmt::format("split {:#x} {}/{}", e.item.value, e.split, e.max);
        } else if constexpr (std::is_same_v<E, payment_effect::HousePayment>) {
          std::string ids;
          for (ObjectId id : e.items) {
            ids += fmt::format(" {:#x}", id.value);
          }
          return fmt::format("{} {:#x}:{}", e.rent ? "rent" : "buy", e.slumlord.value, ids);
        } else {
          return "line: " + e.text;
        }
      },
      effect);
}

inline std::vector<std::string> effect_forms(const std::vector<PaymentEffect>& effects) {
  std::vector<std::string> out;
  for (const PaymentEffect& e : effects) {
    out.push_back(effect_form(e));
  }
  return out;
}

}  // namespace
}  // namespace ostrel::client_model
