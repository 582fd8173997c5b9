#pragma once

// Secure trade as the client keeps it: the trade the server describes, the lists the trade
// window shows, the player's items taken back out, and a stack being split to offer part of
// it. Plain data and the trade's own list rules; the operations live in trade.hpp.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/public_description.hpp>
#include <ostrel/protocol/trade_messages.hpp>

namespace ostrel::client_model {

using primitives::ObjectId;

enum class TradeStatus : std::uint32_t { Undef = 0, Pending = 1, Open = 2, WaitingToClose = 4 };

// Sides as the server numbers them.
inline constexpr std::uint32_t kTradeSideSelf = 1;
inline constexpr std::uint32_t kTradeSidePartner = 2;
// A side never holds more than this, however many additions the server reports.
inline constexpr std::size_t kTradeSideLimit = 6666;

struct Trade {
  std::vector<protocol::ContentProfile> self_list;
  std::vector<protocol::ContentProfile> partner_list;
  ObjectId partner;
  double stamp = -1.0;
  TradeStatus status = TradeStatus::Undef;
  bool initiator = false;
  bool accepted = false;
  bool partner_accepted = false;

  // Inserts the object at min(position, length) on side 1 or 2; refuses id 0, an object on
  // either side already and a full side.
  bool add_item(std::uint32_t side, ObjectId object, std::uint32_t position);
  // Removes the object from side 1 or 2; whether it was there.
  bool remove_item(std::uint32_t side, ObjectId object);
  protocol::Trade to_wire() const;

  bool operator==(const Trade&) const = default;
};

struct PendingTradeSplit {
  ObjectId source;
  std::uint32_t wcid = 0;
  std::uint32_t stack_size = 0;
  bool operator==(const PendingTradeSplit&) const = default;
};

// The two lists the window shows instead of the trade's own: the player's side, then the
// partner's.
using TradeDisplayLists = std::pair<std::vector<ObjectId>, std::vector<ObjectId>>;

struct TradeSystem {
  Trade trade;
  ObjectId initiator;
  // Non-zero while a trade is registered.
  ObjectId partner;
  // A trade the player started by using an item on another player.
  ObjectId attempt_to_player;
  ObjectId attempt_object;
  bool open = false;
  std::vector<ObjectId> self_removed;
  bool acceptance_darkened = false;
  std::optional<TradeDisplayLists> display_lists;
  std::optional<PendingTradeSplit> pending_split;

  bool operator==(const TradeSystem&) const = default;
};

}  // namespace ostrel::client_model
