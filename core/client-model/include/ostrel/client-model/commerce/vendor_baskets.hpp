#pragma once

// Vendor baskets: filling them, buying and selling them, splitting a stack to sell part of
// it, and reconciling a sent transaction once the vendor's refreshed stock and the player's
// possessions show that the goods have moved. Every refusal is a warning line in the chat
// scroll.
//
// An operation that reads or changes only the shop and the objects takes those two slices;
// the operations that send, select, move items or hold the inventory lock take the world.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <ostrel/client-model/commerce/vendor_shop.hpp>
#include <ostrel/client-model/objects/notice.hpp>
#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

enum class PurchaseOutcome : std::uint8_t { NothingToBuy, Sent, RefusedForMoney, RefusedForRoom };

bool add_to_buy_list(Shop& shop, const Objects& objects, ObjectId id, std::int32_t amount);
PurchaseOutcome buy_single_item(World& world, ObjectId id, std::int32_t amount,
                                RequestSink& requests, NoticeSink& notices, ServerTime now);
PurchaseOutcome buy_all(World& world, RequestSink& requests, NoticeSink& notices, ServerTime now);
// Empties the buy basket, or drops every line of one object.
void clear_buy_list(Shop& shop, std::optional<ObjectId> object);

bool add_item_to_sell(World& world, ObjectId id, NoticeSink& notices);
enum class Announce : std::uint8_t { Off, On };
enum class CheckLimits : std::uint8_t { Off, On };
bool vendor_add_item(World& world, ObjectId id, Announce announce, CheckLimits check,
                     NoticeSink& notices);
// True when sent, false when there is nothing to sell, or the refusal text.
std::expected<bool, std::string> sell_single_item(World& world, ObjectId id, std::uint32_t amount,
                                                  std::uint32_t stack, RequestSink& requests,
                                                  NoticeSink& notices, ServerTime now);
bool sell_all(World& world, RequestSink& requests, ServerTime now);
bool remove_from_sell_list(Shop& shop, Objects& objects, ObjectId id);
std::size_t clear_sell_marks(const Shop& shop, Objects& objects);
std::size_t flush_sell_list_sell_state(Shop& shop, Objects& objects);

bool split_item_to_sell(World& world, ObjectId id, std::uint32_t amount, std::uint32_t slot,
                        RequestSink& requests, NoticeSink& notices, ServerTime now);
// An object's attributes changed: the stack a sell split asked for may have arrived.
bool vendor_split_item_attributes_changed(World& world, ObjectId id, bool changed,
                                          NoticeSink& notices);
// How many of a stackable stock object the player means to buy.
bool set_object_stack_size(World& world, ObjectId id, std::uint32_t size);

void reconcile_vendor_transaction(Shop& shop, const Objects& objects);

}  // namespace ostrel::client_model
