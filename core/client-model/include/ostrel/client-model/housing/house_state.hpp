#pragma once

// What the server has told the character about houses: the house the character owns, the
// profile of the covenant crystal last used, and the payment panel that stages items to buy
// a house or pay its maintenance. Plain records and their own rules; the World's house
// operations live in house.hpp.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <ostrel/client-contract/feedback.hpp>
#include <ostrel/client-contract/ui_request_types.hpp>
#include <ostrel/client-contract/view_records.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/house_messages.hpp>
#include <ostrel/protocol/wire_position.hpp>

namespace ostrel::client_model {

using primitives::ObjectId;

// The item kind that stands for coin money in cost lines.
inline constexpr std::uint32_t kCoinWcid = 273;

// House types as the server numbers them.
inline constexpr std::uint32_t kHouseCottage = 1;
inline constexpr std::uint32_t kHouseVilla = 2;
inline constexpr std::uint32_t kHouseMansion = 3;
inline constexpr std::uint32_t kHouseApartment = 4;

// One cost line of a house.
struct HousePayment {
  std::uint32_t wcid = 0;
  std::int32_t num = 0;
  std::int32_t paid = 0;
  std::string name;
  std::string pname;

  static HousePayment from_wire(const protocol::HousePayment& wire);
  bool is_paid() const { return paid >= num; }
  // The kind's name for a count: the singular for 1, else the plural (the name with "s"
  // when no plural is given).
  std::string get_name(std::int32_t count) const;
  // "3 Pyreal Motes"
  std::string compose_text() const;
  // "1/3 Pyreal Motes": the name follows the count required, never the count paid.
  std::string compose_text2() const;

  bool operator==(const HousePayment&) const = default;
};

struct HousePaymentList {
  std::vector<HousePayment> lines;

  static HousePaymentList from_wire(const std::vector<protocol::HousePayment>& wire);
  bool all_paid() const;
  std::string compose_text() const;
  std::string compose_text2() const;

  bool operator==(const HousePaymentList&) const = default;
};

// What a covenant crystal offers.
struct HouseProfile {
  ObjectId id;
  ObjectId owner;
  std::string name;
  std::uint32_t bitmask = 0;
  HousePaymentList buy;
  HousePaymentList rent;
  std::int32_t min_level = 0;
  std::int32_t max_level = 0;
  std::int32_t min_alleg_rank = 0;
  std::int32_t max_alleg_rank = 0;
  std::int32_t maintenance_free = 0;
  std::uint32_t house_type = 0;

  static HouseProfile from_wire(const protocol::HouseProfile& wire);
  bool operator==(const HouseProfile&) const = default;
};

// The house the character owns.
struct HouseData {
  std::int32_t buy_time = 0;
  std::int32_t rent_time = 0;
  HousePaymentList buy;
  HousePaymentList rent;
  std::uint32_t house_type = 0;
  std::int32_t maintenance_free = 0;
  protocol::PositionWire position;

  static HouseData from_wire(const protocol::HouseDataMessage& wire);
  bool rent_is_owed() const;
  // The end of the current maintenance period when rent is owed, else of the next one.
  std::int32_t maintenance_next_due() const;

  bool operator==(const HouseData&) const = default;
};

std::string construct_rent_warning_message(std::int64_t days);

// A trade-note table: (value, item kind) pairs; the first pair of a kind decides.
using TradeNoteLookup = std::vector<std::pair<std::int32_t, std::uint32_t>>;

// The note value of an item kind, none when the kind is no note.
std::optional<std::int32_t> trade_note_value(const TradeNoteLookup& lookup, std::uint32_t wcid);

namespace payment_effect {
// The player chose part of a stack; it must be split off before it can be paid.
struct HouseSplitItem {
  ObjectId item;
  std::uint32_t split = 0;
  std::uint32_t max = 0;
  bool operator==(const HouseSplitItem&) const = default;
};
// Run through World::house_payment.
struct HousePayment {
  std::vector<ObjectId> items;
  ObjectId slumlord;
  bool rent = false;
  bool operator==(const HousePayment&) const = default;
};
// A chat-scroll line (chat type 26).
struct DisplayChatText {
  std::string text;
  client_contract::Feedback feedback;
  bool operator==(const DisplayChatText&) const = default;
};
}  // namespace payment_effect

using PaymentEffect = std::variant<payment_effect::HouseSplitItem, payment_effect::HousePayment,
                                   payment_effect::DisplayChatText>;

// The payment panel.
struct PaymentLists {
  std::optional<std::pair<ObjectId, HouseProfile>> original;
  // The crystal's profile with the staged items already counted in its paid values.
  std::optional<HouseProfile> current;
  client_contract::PaymentListsView state;

  // Opens the panel for a newly received profile.
  void receive(ObjectId crystal, HouseProfile profile);
  client_contract::PaymentListsView view() const { return state; }
  // Stages an item when the current operation's costs want it and it covers something.
  bool add(const client_contract::PaymentItem& item);
  bool wants(std::uint32_t wcid, bool is_note, std::int32_t value) const;
  void remove(ObjectId id);
  void remove_unowned(ObjectId id);
  void clear();
  void close();
  std::optional<PaymentEffect> submit();
  // Counts the staged items against a fresh copy of the received profile.
  void recompute();
  // The cost texts from current.
  void refresh();

  bool operator==(const PaymentLists&) const = default;
};

// Counts one item against a cost list; whether it covered anything.
bool apply_payment_item(HousePaymentList& list, const client_contract::PaymentItem& item);

}  // namespace ostrel::client_model
