#pragma once

// Vendors: opening, refreshing and closing the shop, the two price formulas, the basket sums
// and which items a vendor will take; the baskets themselves are in vendor_baskets.hpp.
// Every refusal is a warning line in the chat scroll.
//
// An operation that reads or changes only the shop and the objects takes those two slices; the
// prices read the era's features, and the operations that send, select, move items or hold the
// inventory lock take the world.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>

#include <ostrel/client-model/objects/notice.hpp>
#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/protocol/vendor_messages.hpp>

namespace ostrel::client_model {

// Promissory notes: bought and sold at fixed rates whatever the vendor's factors.
inline constexpr std::uint32_t kObjTypePromissoryNote = 0x40000;
// Goods the vendor's stock never runs out of, whatever its count says.
inline constexpr std::uint32_t kObjTypeVendorRestocked = 0x100000;
// A price that does not fit a signed 32-bit number.
inline constexpr std::uint32_t kPriceOutOfRange = 4294967295U;
// The player's integer quality holding their money.
inline constexpr std::uint32_t kMoneyQuality = 20;

inline constexpr const char* kUnfinishedTransactions =
    "You have not completed all transactions. Are you sure you want to leave this vendor?";

// The value of one unit: the description's value (2147483647 at most) over its stack size.
std::int64_t per_unit_value(const protocol::PublicWeenieDesc& desc);
// What the vendor pays for the object, a whole stack.
std::uint32_t vendor_buy_price_on(const protocol::VendorProfile& profile, bool cash_anywhere,
                                  const protocol::PublicWeenieDesc& desc);
std::uint32_t shop_buy_price(const World& world, const protocol::PublicWeenieDesc& desc);
// What the vendor charges for that many units of the object.
std::uint32_t shop_sell_price(const World& world, const protocol::PublicWeenieDesc& desc,
                              std::int32_t amount);
inline std::uint32_t shop_sell_price(const World& world, const ItemProfile& item,
                                     std::int32_t amount) {
  return shop_sell_price(world, item.pwd, amount);
}
// The basket sums; they stop at 4294967295 rather than wrap.
std::uint32_t sell_value(const World& world);
std::uint32_t transaction_value(const World& world);

// The object's live description, else the one saved with the basket.
const protocol::PublicWeenieDesc* vendor_basket_description(const Shop& shop,
                                                            const Objects& objects, ObjectId id);
void prune_vendor_basket_descriptions(Shop& shop);

// The vendor's alternate currency the player carries; nothing when it takes money.
std::optional<std::int32_t> trade_currency_held(const Shop& shop, const Objects& objects);
std::optional<ObjectId> trade_currency_item(const Shop& shop, const Objects& objects);
// What the player owns of each class, stacks counted whole.
std::map<std::uint32_t, std::int64_t> owned_vendor_quantities(const Objects& objects);

// Why the object cannot go into the sell basket, or nothing.
primitives::Permission drag_item_acceptable(const Shop& shop, const Objects& objects, ObjectId id);

// VendorInfo: opens the shop, or refreshes it for the same vendor (baskets kept); the
// number of stock entries kept.
std::size_t handle_vendor_info(World& world, const protocol::VendorInfo& message,
                               RequestSink& requests, NoticeSink& notices, ServerTime now);
// False when no shop was open.
bool close_vendor(World& world, NoticeSink& notices);
// The close the player asks for: with a basket still filled, the question to put to them
// (the caller calls close_vendor on yes).
std::expected<bool, std::string> close_vendor_button(World& world, NoticeSink& notices);

}  // namespace ostrel::client_model
