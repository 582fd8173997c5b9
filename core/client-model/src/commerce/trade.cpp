#include <ostrel/client-model/commerce/trade.hpp>

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include <ostrel/client-model/inventory/inventory_lock.hpp>
#include <ostrel/client-model/inventory/placement.hpp>
#include <ostrel/client-model/objects/names.hpp>

namespace ostrel::client_model {

namespace {

constexpr const char* kNotCarried = "You can only trade items you are carrying";

std::vector<protocol::ContentProfile>* side_list(Trade& trade, std::uint32_t side) {
  if (side == kTradeSideSelf) {
    return &trade.self_list;
  }
  if (side == kTradeSidePartner) {
    return &trade.partner_list;
  }
  return nullptr;
}

bool listed(const std::vector<protocol::ContentProfile>& list, ObjectId id) {
  return std::any_of(list.begin(), list.end(),
                     [id](const protocol::ContentProfile& p) { return p.iid == id; });
}

bool contains(const std::vector<ObjectId>& list, ObjectId id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

void append_once(std::vector<ObjectId>& list, ObjectId id) {
  if (!contains(list, id)) {
    list.push_back(id);
  }
}

std::vector<ObjectId> ids_of(const std::vector<protocol::ContentProfile>& list) {
  std::vector<ObjectId> out;
  out.reserve(list.size());
  for (const protocol::ContentProfile& p : list) {
    out.push_back(p.iid);
  }
  return out;
}

// The player's side as the window shows it.
bool in_shown_self_list(const TradeSystem& ts, ObjectId id) {
  return ts.display_lists ? contains(ts.display_lists->first, id) : listed(ts.trade.self_list, id);
}

std::vector<ObjectId> shown_partner_list(const TradeSystem& ts) {
  return ts.display_lists ? ts.display_lists->second : ids_of(ts.trade.partner_list);
}

std::string stack_name(const Objects& objects, ObjectId id) {
  const Weenie* w = objects.weenie(id);
  return w != nullptr ? object_name(*w, NameForm::ByStackSize) : std::string();
}

bool trade_state_set(const Objects& objects, ObjectId id) {
  const Weenie* w = objects.weenie(id);
  return w != nullptr && w->trade_state != 0;
}

// How many TradeAddToTrade the offer sent.
std::size_t offer(TradeSystem& ts, Objects& objects, ObjectId id, std::int32_t slot, bool announce,
                  NoticeSink& notices, RequestSink& requests) {
  std::size_t sent = 0;
  const ObjectInventory* inv = objects.inventory(id);
  const bool holds = inv != nullptr && (!inv->items.empty() || !inv->containers.empty());
  if (!holds && !trade_state_set(objects, id) && !in_shown_self_list(ts, id)) {
    std::erase(ts.self_removed, id);
    if (Weenie* w = objects.weenie_mut(id)) {
      w->trade_state = 1;
    }
    requests.send(protocol::TradeAddToTrade{id, static_cast<std::uint32_t>(slot)});
    ++sent;
  }
  if (announce && inv != nullptr && !inv->items.empty()) {
    inform(notices, fmt::format("Trading contents of {}", stack_name(objects, id)));
    const std::vector<ObjectId> items = inv->items;
    std::int32_t next_slot = slot;
    for (ObjectId item : items) {
      if (offer(ts, objects, item, next_slot, false, notices, requests) > 0) {
        ++sent;
        next_slot = 0;
      }
    }
  }
  return sent;
}

void empty_trade(TradeSystem& ts) {
  ts.trade.self_list.clear();
  ts.trade.partner_list.clear();
  ts.trade.accepted = false;
  ts.trade.partner_accepted = false;
  ts.self_removed.clear();
  ts.display_lists.reset();
  ts.acceptance_darkened = false;
}

// Objects shown on the partner's side live only while shown: their contents are taken off
// the destruction queue with them, and the object itself.
void keep_partner_object(World& world, ObjectId id) {
  std::vector<ObjectId> visited;
  world.remove_contents_walk(id, visited);
  world.objects.tables.doomed.remove(id);
}

}  // namespace

bool Trade::add_item(std::uint32_t side, ObjectId object, std::uint32_t position) {
  std::vector<protocol::ContentProfile>* list = side_list(*this, side);
  if (list == nullptr || object.value == 0) {
    return false;
  }
  const std::vector<protocol::ContentProfile>& other =
      side == kTradeSideSelf ? partner_list : self_list;
  if (listed(other, object) || listed(*list, object) || list->size() >= kTradeSideLimit) {
    return false;
  }
  const std::size_t at = std::min<std::size_t>(position, list->size());
  list->insert(list->begin() + static_cast<std::ptrdiff_t>(at),
               protocol::ContentProfile{object, 0});
  return true;
}

bool Trade::remove_item(std::uint32_t side, ObjectId object) {
  std::vector<protocol::ContentProfile>* list = side_list(*this, side);
  if (list == nullptr || object.value == 0) {
    return false;
  }
  return std::erase_if(*list,
                       [object](const protocol::ContentProfile& p) { return p.iid == object; }) > 0;
}

protocol::Trade Trade::to_wire() const {
  protocol::Trade wire;
  wire.self_list = self_list;
  wire.partner_list = partner_list;
  wire.partner = partner;
  wire.stamp = stamp;
  wire.status = static_cast<std::uint32_t>(status);
  wire.initiator = initiator ? 1 : 0;
  wire.accepted = accepted ? 1 : 0;
  wire.partner_accepted = partner_accepted ? 1 : 0;
  return wire;
}

bool trade_add_item(TradeSystem& trade, Objects& objects, ObjectId id, std::int32_t slot,
                    NoticeSink& notices, RequestSink& requests) {
  if (!objects.is_owned_by_player(id)) {
    refuse(notices, kNotCarried);
    return false;
  }
  return offer(trade, objects, id, slot, true, notices, requests) > 0;
}

bool split_item_for_trade(World& world, ObjectId id, std::uint32_t amount, std::int32_t slot,
                          NoticeSink& notices, RequestSink& requests, ServerTime now) {
  if (!world.objects.is_owned_by_player(id)) {
    refuse(notices, kNotCarried);
    return false;
  }
  const Weenie* w = world.objects.weenie(id);
  const std::uint32_t expected = world.selected == id ? amount : stack_size_of(w);
  const ObjectId holder = w != nullptr ? w->pwd.container_id.value_or(ObjectId{}) : ObjectId{};
  if (!attempt_to_place_in_container(world, id, holder, std::nullopt,
                                     static_cast<std::uint32_t>(slot), AutoMerge::Off, expected,
                                     stack_size_of(w), InventorySinks{notices, requests}, now)) {
    refuse(notices, "Cannot split the stack to trade it");
    return false;
  }
  w = world.objects.weenie(id);
  world.trade.pending_split = PendingTradeSplit{id, w != nullptr ? w->pwd.wcid : 0, expected};
  feedback_line(notices,
                fmt::format("Splitting the {} before trading them", stack_name(world.objects, id)));
  return true;
}

bool accept_trade(TradeSystem& ts, std::size_t self_shown, std::size_t partner_shown,
                  RequestSink& requests) {
  if (self_shown == ts.trade.self_list.size() && partner_shown == ts.trade.partner_list.size()) {
    ts.trade.accepted = true;
    ts.acceptance_darkened = false;
    requests.send(protocol::TradeAcceptTradeRequest{ts.trade.to_wire()});
    return false;
  }
  // The window shows something else than the model: accept nothing rather than what the
  // player has not seen.
  requests.send(protocol::TradeAcceptTradeRequest{Trade{}.to_wire()});
  return true;
}

void decline_trade(TradeSystem& trade, RequestSink& requests) {
  trade.trade.accepted = false;
  trade.acceptance_darkened = false;
  requests.send(protocol::TradeDeclineTradeRequest{});
}

void reset_trade_request(RequestSink& requests) {
  requests.send(protocol::TradeResetTradeRequest{});
}

void close_trade_window(World& world, NoticeSink& notices, RequestSink& requests, ServerTime now) {
  world.trade.open = false;
  world.object_range_checks.queue(RangeHandler::SecureTrade);
  close_trade_negotiations(world, notices, requests, now);
}

void close_trade_negotiations(World& world, NoticeSink& notices, RequestSink& requests,
                              ServerTime now) {
  requests.send(protocol::TradeCloseTradeNegotiations{});
  queue_displayed_partner_contents(world, now);
  TradeSystem& ts = world.trade;
  ts.self_removed.clear();
  ts.acceptance_darkened = true;
  ts.display_lists = TradeDisplayLists{};
  clear_all_trade_states(world.objects);
  notices.emit(notice::TradeClosed{0});
}

std::uint8_t trade_an_item_for_dummies(const World& world, ObjectId id, std::uint32_t amount,
                                       std::uint32_t stack) {
  if (trade_state_set(world.objects, id) || in_shown_self_list(world.trade, id)) {
    return 1;
  }
  if (world.selected == id && amount < stack) {
    return 2;
  }
  return 0;
}

bool handle_register_trade(World& world, const protocol::TradeRegisterTrade& message,
                           NoticeSink& notices, ServerTime now) {
  TradeSystem& ts = world.trade;
  ts.initiator = message.initiator;
  ts.partner = message.partner;
  if (message.partner.value == 0) {
    return false;
  }
  ts.trade.partner = message.partner;
  ts.trade.stamp = message.stamp;
  ts.trade.status = TradeStatus::Open;
  ts.trade.initiator = world.objects.player == message.initiator;
  ts.open = true;
  notices.emit(notice::TradeRegistered{pack_pair(message.initiator.value, message.partner.value)});
  world.object_range_checks.add(RangeHandler::SecureTrade, message.partner, kTradeRange, true,
                                false, now);
  if (message.partner == ts.attempt_to_player && ts.attempt_object.value != 0) {
    notices.emit(notice::TradeItemPending{ts.attempt_object});
  }
  ts.attempt_to_player = ObjectId{};
  ts.attempt_object = ObjectId{};
  return true;
}

void handle_open_trade(ObjectId source, NoticeSink& notices) {
  notices.emit(notice::TradeOpened{source});
}

void handle_add_to_trade(World& world, const protocol::TradeAddToTradeRecv& message,
                         NoticeSink& notices) {
  TradeSystem& ts = world.trade;
  const ObjectId item = message.item;
  const std::uint32_t side = message.side;
  const std::uint32_t position = message.container_properties;
  ts.trade.add_item(side, item, position);
  if (side == kTradeSideSelf || side == kTradeSidePartner) {
    if (ts.display_lists) {
      std::vector<ObjectId>& shown =
          side == kTradeSideSelf ? ts.display_lists->first : ts.display_lists->second;
      // The shown lists grow only by what the server adds, so they keep the trade's bound.
      if (!contains(shown, item) && shown.size() < kTradeSideLimit) {
        const std::size_t at = std::min<std::size_t>(position, shown.size());
        shown.insert(shown.begin() + static_cast<std::ptrdiff_t>(at), item);
      }
    }
    if (side == kTradeSideSelf) {
      std::erase(ts.self_removed, item);
    } else {
      keep_partner_object(world, item);
    }
  }
  ts.acceptance_darkened = true;
  notices.emit(notice::TradeItemAdded{position, pack_pair(item.value, side)});
}

void handle_remove_from_trade(World& world, const protocol::TradeRemoveFromTrade& message,
                              NoticeSink& notices, ServerTime now) {
  TradeSystem& ts = world.trade;
  const ObjectId item = message.item;
  const std::uint32_t side = message.side;
  const bool was_shown = side == kTradeSidePartner && contains(shown_partner_list(ts), item);
  ts.trade.remove_item(side, item);
  if (side == kTradeSideSelf) {
    if (ts.display_lists) {
      std::erase(ts.display_lists->first, item);
    }
    if (Weenie* w = world.objects.weenie_mut(item)) {
      w->trade_state = 0;
    }
    append_once(ts.self_removed, item);
  } else if (side == kTradeSidePartner && ts.display_lists) {
    std::erase(ts.display_lists->second, item);
  }
  if (was_shown) {
    queue_partner_contents(world, item, now);
  }
  ts.acceptance_darkened = true;
  notices.emit(notice::TradeItemRemoved{pack_pair(item.value, side)});
}

void handle_trade_failure(TradeSystem& ts, Objects& objects,
                          const protocol::TradeTradeFailure& message, NoticeSink& notices) {
  const ObjectId item = message.item;
  ts.trade.remove_item(kTradeSideSelf, item);
  if (ts.display_lists) {
    std::erase(ts.display_lists->first, item);
  }
  if (Weenie* w = objects.weenie_mut(item)) {
    w->trade_state = 0;
  }
  if (item.value != 0) {
    append_once(ts.self_removed, item);
  }
  ts.acceptance_darkened = true;
  notices.emit(notice::TradeFailed{pack_pair(item.value, message.reason)});
}

void handle_accept_trade(TradeSystem& ts, const Objects& objects, ObjectId source,
                         NoticeSink& notices) {
  Trade& trade = ts.trade;
  if (source.value == 0) {
    trade.accepted = false;
  } else if (objects.player == source) {
    trade.accepted = true;
  } else {
    trade.partner_accepted = true;
  }
  ts.acceptance_darkened = false;
  notices.emit(notice::TradeAccepted{source});
}

void handle_decline_trade(TradeSystem& ts, const Objects& objects, ObjectId source,
                          NoticeSink& notices) {
  Trade& trade = ts.trade;
  if (objects.player == source) {
    trade.accepted = false;
  } else {
    trade.partner_accepted = false;
  }
  ts.acceptance_darkened = false;
  notices.emit(notice::TradeDeclined{source});
}

void handle_clear_trade_acceptance(World& world, NoticeSink& notices, ServerTime now) {
  TradeSystem& ts = world.trade;
  world.objects.tables.weenies.for_each([&](ObjectId id, const Weenie& w) {
    if (w.trade_state != 0 && id.value != 0) {
      append_once(ts.self_removed, id);
    }
  });
  queue_displayed_partner_contents(world, now);
  clear_all_trade_states(world.objects);
  ts.display_lists = TradeDisplayLists{};
  ts.trade.accepted = false;
  ts.trade.partner_accepted = false;
  ts.acceptance_darkened = true;
  notices.emit(notice::TradeAcceptanceCleared{});
}

void handle_reset_trade(World& world, ObjectId source, NoticeSink& notices, ServerTime now) {
  queue_displayed_partner_contents(world, now);
  empty_trade(world.trade);
  clear_all_trade_states(world.objects);
  notices.emit(notice::TradeReset{source});
}

void handle_close_trade(World& world, std::uint32_t reason, NoticeSink& notices, ServerTime now) {
  refuse(notices, "The trade has been cancelled.");
  queue_displayed_partner_contents(world, now);
  empty_trade(world.trade);
  clear_all_trade_states(world.objects);
  world.trade.initiator = ObjectId{};
  world.trade.partner = ObjectId{};
  notices.emit(notice::TradeClosed{reason});
}

bool trade_item_moved_to_partner(World& world, ObjectId id, ObjectId owner) {
  TradeSystem& ts = world.trade;
  if (ts.partner.value == 0 || ts.partner != owner) {
    return false;
  }
  const auto& list = ts.trade.partner_list;
  const auto at = std::find_if(list.begin(), list.end(),
                               [id](const protocol::ContentProfile& p) { return p.iid == id; });
  if (at == list.end() || contains(shown_partner_list(ts), id)) {
    return false;
  }
  bool changed = false;
  if (ts.display_lists) {
    std::vector<ObjectId>& shown = ts.display_lists->second;
    const std::size_t j = static_cast<std::size_t>(at - list.begin());
    shown.insert(shown.begin() + static_cast<std::ptrdiff_t>(std::min(j, shown.size())), id);
    changed = true;
  }
  keep_partner_object(world, id);
  return changed;
}

bool trade_split_item_attributes_changed(TradeSystem& ts, const Objects& objects, ObjectId id,
                                         bool changed) {
  if (!ts.pending_split || !changed || id == ts.pending_split->source) {
    return false;
  }
  const Weenie* w = objects.weenie(id);
  if (w == nullptr || w->pwd.wcid != ts.pending_split->wcid ||
      stack_size_of(w) != ts.pending_split->stack_size) {
    return false;
  }
  ts.pending_split.reset();
  return true;
}

std::size_t clear_all_trade_states(Objects& objects) {
  std::size_t cleared = 0;
  objects.tables.weenies.for_each_mut([&](ObjectId, Weenie& w) {
    if (w.trade_state != 0) {
      w.trade_state = 0;
      ++cleared;
    }
  });
  return cleared;
}

void queue_partner_contents(World& world, ObjectId id, ServerTime now) {
  if (world.trade.partner.value == 0 || world.objects.is_owned_by_player(id)) {
    return;
  }
  if (const Weenie* w = world.objects.weenie(id);
      w != nullptr && (w->pwd.location.value_or(0) & kTradeKeptLocations) != 0) {
    return;
  }
  world.add_contents_to_destruction_queue(id, now);
}

void queue_displayed_partner_contents(World& world, ServerTime now) {
  for (ObjectId id : shown_partner_list(world.trade)) {
    queue_partner_contents(world, id, now);
  }
}

}  // namespace ostrel::client_model
