#pragma once

// The open vendor shop: the vendor's pricing profile, the stock it offers, the player's buy
// and sell baskets with saved copies of their descriptions, and the one transaction that
// waits for the vendor's refreshed stock to show that the goods have moved. Plain data and
// the basket reads that need nothing else; the operations live in vendor_shop.hpp
// and vendor_baskets.hpp.

#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/public_description.hpp>
#include <ostrel/protocol/vendor_messages.hpp>

namespace ostrel::client_model {

using primitives::ObjectId;

enum class ShopMode : std::uint32_t { Undef = 0, None = 1, Buy = 2, Sell = 3 };

// A stock entry the shop keeps: only entries that came with a description are kept.
struct ItemProfile {
  std::int32_t amount = 0;  // -1: the vendor never runs out
  ObjectId iid;
  protocol::PublicWeenieDesc pwd;
  bool operator==(const ItemProfile&) const = default;
};

// One basket line. An object may stand in several buy lines; a sell line is always 1.
struct BasketLine {
  ObjectId object;
  std::int32_t amount = 0;
  bool operator==(const BasketLine&) const = default;
};

// A purchase sent: how much of each row is still to arrive, and what the player owned of
// each class before it.
struct PendingBuy {
  std::vector<ItemProfile> rows;
  std::map<std::uint32_t, std::int64_t> owned;
  bool refreshed = false;
  bool operator==(const PendingBuy&) const = default;
};

// A sale sent: the objects that are to leave the player.
struct PendingSell {
  std::vector<ObjectId> owned;
  bool refreshed = false;
  bool operator==(const PendingSell&) const = default;
};

using PendingTransaction = std::variant<PendingBuy, PendingSell>;

// Part of a stack being split off to be sold; the placeholder stands in the basket meanwhile.
struct PendingSellSplit {
  ObjectId placeholder;
  std::uint32_t wcid = 0;
  std::uint32_t stack_size = 0;
  bool operator==(const PendingSellSplit&) const = default;
};

struct Shop {
  std::optional<ObjectId> vendor_id;
  ShopMode mode = ShopMode::Undef;
  protocol::VendorProfile profile;
  std::vector<ItemProfile> stock;
  std::vector<BasketLine> buy_list;
  std::vector<BasketLine> sell_list;
  std::map<ObjectId, protocol::PublicWeenieDesc> basket_descriptions;
  // The vendor the player used an item on to sell it, and that item.
  std::optional<ObjectId> attempt_open_vendor;
  std::optional<ObjectId> attempt_sale_object;
  // The player's money when the shop was last opened or refreshed.
  std::int32_t total_value = 0;
  // Alternate currency already committed by the last purchase.
  std::int32_t last_sale = 0;
  std::optional<PendingSellSplit> pending_sell_split;
  std::optional<PendingTransaction> pending_transaction;

  bool open() const { return vendor_id.has_value(); }
  const ItemProfile* stock_item(ObjectId id) const;
  // The baskets merged by object (amounts added, order of first appearance) into the
  // messages that buy or sell them; nothing with no shop open or an empty basket.
  std::optional<protocol::VendorBuy> event_buy() const;
  std::optional<protocol::VendorSell> event_sell() const;

  bool operator==(const Shop&) const = default;
};

}  // namespace ostrel::client_model
