#pragma once

// Secure trade between two players through the server's trade window: the player's offers
// (whole items, the contents of a pack, part of a stack after a split), acceptance, decline,
// reset and close, and the server's trade events that change the lists. Every change tells
// the runtime through a notice so that it can refresh the window.

#include <cstdint>

#include <ostrel/client-model/objects/notice.hpp>
#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/protocol/trade_messages.hpp>

namespace ostrel::client_model {

// Items of these equipment slots stay with their owner when shown in a trade.
inline constexpr std::uint32_t kTradeKeptLocations = 0x3F00000;
inline constexpr double kTradeRange = 5.0;

// Player actions. An operation that reads or changes only the trade and the objects takes
// those two slices; one that also moves items, watches the partner's range or schedules
// destructions takes the world.
bool trade_add_item(TradeSystem& trade, Objects& objects, ObjectId id, std::int32_t slot,
                    NoticeSink& notices, RequestSink& requests);
bool split_item_for_trade(World& world, ObjectId id, std::uint32_t amount, std::int32_t slot,
                          NoticeSink& notices, RequestSink& requests, ServerTime now);
// True when the counts the window shows differ from the model (an empty acceptance is sent).
bool accept_trade(TradeSystem& trade, std::size_t self_shown, std::size_t partner_shown,
                  RequestSink& requests);
void decline_trade(TradeSystem& trade, RequestSink& requests);
void reset_trade_request(RequestSink& requests);
void close_trade_window(World& world, NoticeSink& notices, RequestSink& requests, ServerTime now);
void close_trade_negotiations(World& world, NoticeSink& notices, RequestSink& requests,
                              ServerTime now);
// 0 can be offered, 1 already offered, 2 must be split first.
std::uint8_t trade_an_item_for_dummies(const World& world, ObjectId id, std::uint32_t amount,
                                       std::uint32_t stack);

// Server events.
bool handle_register_trade(World& world, const protocol::TradeRegisterTrade& message,
                           NoticeSink& notices, ServerTime now);
void handle_open_trade(ObjectId source, NoticeSink& notices);
void handle_close_trade(World& world, std::uint32_t reason, NoticeSink& notices, ServerTime now);
void handle_reset_trade(World& world, ObjectId source, NoticeSink& notices, ServerTime now);
void handle_accept_trade(TradeSystem& trade, const Objects& objects, ObjectId source,
                         NoticeSink& notices);
void handle_decline_trade(TradeSystem& trade, const Objects& objects, ObjectId source,
                          NoticeSink& notices);
void handle_add_to_trade(World& world, const protocol::TradeAddToTradeRecv& message,
                         NoticeSink& notices);
void handle_remove_from_trade(World& world, const protocol::TradeRemoveFromTrade& message,
                              NoticeSink& notices, ServerTime now);
void handle_trade_failure(TradeSystem& trade, Objects& objects,
                          const protocol::TradeTradeFailure& message, NoticeSink& notices);
void handle_clear_trade_acceptance(World& world, NoticeSink& notices, ServerTime now);

// Object events.
bool trade_item_moved_to_partner(World& world, ObjectId id, ObjectId owner);
bool trade_split_item_attributes_changed(TradeSystem& trade, const Objects& objects, ObjectId id,
                                         bool changed);

// Supporting operations.
std::size_t clear_all_trade_states(Objects& objects);
void queue_partner_contents(World& world, ObjectId id, ServerTime now);
void queue_displayed_partner_contents(World& world, ServerTime now);

}  // namespace ostrel::client_model
