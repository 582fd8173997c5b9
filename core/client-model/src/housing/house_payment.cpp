#include <ostrel/client-model/housing/house_state.hpp>

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include <ostrel/client-model/inventory/inventory_lock.hpp>
#include <ostrel/client-model/inventory/placement.hpp>
#include <ostrel/client-model/objects/names.hpp>
#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

namespace {

using client_contract::HouseOp;
using client_contract::PaymentItem;

bool has_id(const std::vector<PaymentItem>& list, ObjectId id) {
  return std::ranges::any_of(list, [&](const PaymentItem& i) { return i.id == id; });
}

void drop_id(std::vector<PaymentItem>& list, ObjectId id) {
  std::erase_if(list, [&](const PaymentItem& i) { return i.id == id; });
}

// The staged list of an operation; none for Undef.
std::vector<PaymentItem>* staged(client_contract::PaymentListsView& state) {
  switch (state.op) {
    case HouseOp::Buy:
      return &state.buy;
    case HouseOp::Rent:
      return &state.rent;
    case HouseOp::Undef:
      break;
  }
  return nullptr;
}

// Buying needs a house nobody owns, paying rent one that is owned.
bool operation_fits(HouseOp op, const HouseProfile& profile) {
  switch (op) {
    case HouseOp::Buy:
      return profile.owner.value == 0;
    case HouseOp::Rent:
      return profile.owner.value != 0;
    case HouseOp::Undef:
      break;
  }
  return false;
}

HousePaymentList& cost_list(HouseProfile& profile, HouseOp op) {
  return op == HouseOp::Buy ? profile.buy : profile.rent;
}

const HousePaymentList& cost_list(const HouseProfile& profile, HouseOp op) {
  return op == HouseOp::Buy ? profile.buy : profile.rent;
}

// The plain rule: the item covers what is still owed of its own kind, up to its count.
// Sums are formed in 64 bits so that a hostile count cannot wrap a line to "paid".
bool apply_plain(HousePayment& line, std::int32_t amount) {
  if (amount < 1 || line.paid >= line.num) {
    return false;
  }
  const std::int64_t sum = static_cast<std::int64_t>(line.paid) + amount;
  line.paid = static_cast<std::int32_t>(std::min<std::int64_t>(line.num, sum));
  return true;
}

// Notes are never broken: only whole notes that still fit into what is owed are counted.
bool apply_note_to_coins(HousePayment& line, std::int32_t amount, std::int32_t value) {
  if (amount < 1 || value < 1 || line.paid >= line.num) {
    return false;
  }
  const std::int64_t owed = static_cast<std::int64_t>(line.num) - line.paid;
  const std::int64_t notes = std::min<std::int64_t>(owed / value, amount);
  if (notes < 1) {
    return false;
  }
  line.paid = static_cast<std::int32_t>(line.paid + notes * value);
  return true;
}

}  // namespace

bool apply_payment_item(HousePaymentList& list, const PaymentItem& item) {
  if (item.trade_note_value) {
    for (HousePayment& line : list.lines) {
      if (line.wcid == kCoinWcid) {
        return apply_note_to_coins(line, item.amount, *item.trade_note_value);
      }
      if (line.wcid == item.wcid) {
        return apply_plain(line, item.amount);
      }
    }
    return false;
  }
  for (HousePayment& line : list.lines) {
    if (line.wcid == item.wcid) {
      return apply_plain(line, item.amount);
    }
  }
  return false;
}

void PaymentLists::receive(ObjectId crystal, HouseProfile profile) {
  const bool owned = profile.owner.value != 0;
  original = std::make_pair(crystal, profile);
  current = std::move(profile);
  state.buy.clear();
  state.rent.clear();
  state.buy_payment = {};
  state.rent_payment = {};
  state.visible = true;
  state.op = owned ? HouseOp::Rent : HouseOp::Buy;
  refresh();
}

bool PaymentLists::wants(std::uint32_t wcid, bool is_note, std::int32_t value) const {
  if (!current || !operation_fits(state.op, *current)) {
    return false;
  }
  for (const HousePayment& line : cost_list(*current, state.op).lines) {
    if (is_note && line.wcid == kCoinWcid) {
      return line.paid < line.num &&
             static_cast<std::int64_t>(line.num) - line.paid >= static_cast<std::int64_t>(value);
    }
    if (line.wcid == wcid) {
      return line.paid < line.num;
    }
  }
  return false;
}

bool PaymentLists::add(const PaymentItem& item) {
  std::vector<PaymentItem>* list = staged(state);
  if (list != nullptr && has_id(*list, item.id)) {
    return false;
  }
  if (list == nullptr || !current || !operation_fits(state.op, *current)) {
    return false;
  }
  if (!wants(item.wcid, item.trade_note_value.has_value(), item.trade_note_value.value_or(0))) {
    return false;
  }
  if (!apply_payment_item(cost_list(*current, state.op), item)) {
    return false;
  }
  list->push_back(item);
  refresh();
  return true;
}

void PaymentLists::remove(ObjectId id) {
  std::vector<PaymentItem>* list = staged(state);
  if (list == nullptr) {
    return;
  }
  drop_id(*list, id);
  recompute();
}

void PaymentLists::remove_unowned(ObjectId id) {
  drop_id(state.buy, id);
  drop_id(state.rent, id);
  recompute();
}

void PaymentLists::clear() {
  state.buy.clear();
  state.rent.clear();
  recompute();
}

void PaymentLists::close() {
  clear();
  state.visible = false;
}

std::optional<PaymentEffect> PaymentLists::submit() {
  if (!current || !original || original->first.value == 0) {
    return std::nullopt;
  }
  const bool owned = current->owner.value != 0;
  switch (state.op) {
    case HouseOp::Rent:
      // Rent may be paid in part.
      if (!owned || state.rent.empty()) {
        return std::nullopt;
      }
      break;
    case HouseOp::Buy:
      // A purchase must be complete.
      if (owned || state.buy.empty() || !state.buy_payment.paid_in_full) {
        return std::nullopt;
      }
      break;
    case HouseOp::Undef:
      return std::nullopt;
  }
  payment_effect::HousePayment payment;
  for (const PaymentItem& item : *staged(state)) {
    payment.items.push_back(item.id);
  }
  payment.slumlord = original->first;
  payment.rent = state.op == HouseOp::Rent;
  state.buy.clear();
  state.rent.clear();
  recompute();
  return payment;
}

void PaymentLists::recompute() {
  if (!original) {
    current.reset();
  } else {
    current = original->second;
    // Applying in staging order again gives the same cover as if a removed item had never
    // been added.
    for (const PaymentItem& item : state.buy) {
      apply_payment_item(current->buy, item);
    }
    for (const PaymentItem& item : state.rent) {
      apply_payment_item(current->rent, item);
    }
  }
  refresh();
}

void PaymentLists::refresh() {
  if (!current) {
    state.buy_payment = {};
    state.rent_payment = {};
    return;
  }
  state.buy_payment = {current->buy.compose_text(), current->buy.all_paid()};
  state.rent_payment = {current->rent.compose_text2(), current->rent.all_paid()};
}

client_contract::PaymentListsView World::payment_lists_view() const {
  return payments.view();
}

std::vector<PaymentEffect> World::payment_action(const client_contract::PaymentAction& action,
                                                 const TradeNoteLookup& notes) {
  // Taken out while the tree walk reads the rest of the World.
  PaymentLists lists = std::exchange(payments, PaymentLists{});
  std::vector<PaymentEffect> effects;
  namespace pa = client_contract::payment_action;
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, pa::Select>) {
          lists.state.op = a.op;
        } else if constexpr (std::is_same_v<A, pa::Add>) {
          if (!objects.is_owned_by_player(a.id)) {
            if (objects.weenie(a.id) != nullptr && lists.state.op != HouseOp::Undef) {
              effects.emplace_back(payment_effect::DisplayChatText{
                  "You can only trade items you are carrying",
                  client_contract::Feedback{client_contract::feedback_kind::Local{},
                                            client_contract::FeedbackSeverity::Warning}});
            }
            return;
          }
          if (!lists.current || !operation_fits(lists.state.op, *lists.current)) {
            return;
          }
          if (split.split_size == split.max_split_size) {
            std::vector<ObjectId> visited;
            offer_payment_tree(lists, a.id, notes, visited);
            return;
          }
          const Weenie* w = objects.weenie(a.id);
          if (w == nullptr) {
            return;
          }
          const std::optional<std::int32_t> note = trade_note_value(notes, w->pwd.wcid);
          if (lists.wants(w->pwd.wcid, note.has_value(), note.value_or(0)) &&
              !has_id(*staged(lists.state), a.id)) {
            effects.emplace_back(
                payment_effect::HouseSplitItem{a.id, split.split_size, split.max_split_size});
          }
        } else if constexpr (std::is_same_v<A, pa::Remove>) {
          lists.remove(a.id);
        } else if constexpr (std::is_same_v<A, pa::Clear>) {
          lists.clear();
        } else if constexpr (std::is_same_v<A, pa::Close>) {
          lists.close();
        } else {
          if (std::optional<PaymentEffect> effect = lists.submit()) {
            effects.push_back(std::move(*effect));
          }
        }
      },
      action);
  payments = std::move(lists);
  return effects;
}

void World::offer_payment_tree(PaymentLists& lists, ObjectId id, const TradeNoteLookup& notes,
                               std::vector<ObjectId>& visited) const {
  if (std::ranges::find(visited, id) != visited.end() || !objects.is_owned_by_player(id)) {
    return;
  }
  visited.push_back(id);
  const Weenie* w = objects.weenie(id);
  if (w == nullptr) {
    return;
  }
  if (const ObjectInventory* contents = objects.inventory(id)) {
    const std::vector<ObjectId> all = contents->all_contents();
    if (!all.empty()) {
      // A container pays with what it holds, never itself.
      for (ObjectId inner : all) {
        offer_payment_tree(lists, inner, notes, visited);
      }
      return;
    }
  }
  const std::int32_t amount = w->pwd.stack_size && *w->pwd.stack_size > 1 ? *w->pwd.stack_size : 1;
  lists.add(PaymentItem{id, w->pwd.wcid, amount, trade_note_value(notes, w->pwd.wcid)});
}

bool World::house_payment(RequestSink& requests, ObjectId crystal, bool rent,
                          const std::vector<ObjectId>& items) {
  if (crystal.value == 0 || items.empty()) {
    return false;
  }
  if (rent) {
    requests.send(protocol::HouseRentHouse{crystal, items});
  } else {
    requests.send(protocol::HouseBuyHouse{crystal, items});
  }
  return true;
}

bool World::split_item_for_house(ObjectId item, std::uint32_t split_amount, std::uint32_t max,
                                 NoticeSink& notices, RequestSink& requests, ServerTime now) {
  if (!objects.player || objects.player->value == 0) {
    return false;
  }
  if (item != *objects.player) {
    ObjectId at = item;
    int moves = 0;
    while (at != *objects.player) {
      if (moves == Objects::kOwnershipDepth) {
        return false;
      }
      const Weenie* w = objects.weenie(at);
      if (w == nullptr) {
        return false;
      }
      if (w->pwd.container_id && w->pwd.container_id->value != 0) {
        at = *w->pwd.container_id;
      } else if (w->pwd.wielder_id && w->pwd.wielder_id->value != 0) {
        at = *w->pwd.wielder_id;
      } else {
        return false;
      }
      ++moves;
    }
  }
  const Weenie* w = objects.weenie(item);
  if (w == nullptr) {
    return false;
  }
  const std::string name = object_name(*w, NameForm::Plural);
  const ObjectId from = w->pwd.container_id.value_or(ObjectId{});
  const bool placed =
      attempt_to_place_in_container(*this, item, *objects.player, from, 0, AutoMerge::Off,
                                    split_amount, max, InventorySinks{notices, requests}, now);
  if (placed) {
    notices.emit(notice::FeedbackText{
        fmt::format("Splitting the {} before adding to housing panel", name),
        client_contract::Feedback{client_contract::feedback_kind::Local{}, std::nullopt},
        kChatError});
  } else {
    notices.emit(
        notice::FeedbackText{"Cannot split the stack for dwelling costs",
                             client_contract::Feedback{client_contract::feedback_kind::Local{},
                                                       client_contract::FeedbackSeverity::Warning},
                             kChatError});
  }
  return placed;
}

}  // namespace ostrel::client_model
