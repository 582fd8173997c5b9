#include <ostrel/client-model/commerce/vendor_baskets.hpp>

#include <algorithm>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include <ostrel/client-model/inventory/inventory_lock.hpp>
#include <ostrel/client-model/inventory/placement.hpp>
#include <ostrel/client-model/objects/names.hpp>

namespace ostrel::client_model {

namespace {

constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
constexpr const char* kNotEnoughMoney = "You don't have enough money";
constexpr const char* kNoRoom = "You must empty some slots in your backpack first";

std::int64_t funds(const Shop& shop) {
  if (shop.profile.trade_id != 0) {
    return std::int64_t{shop.profile.trade_num} - shop.last_sale;
  }
  return shop.total_value;
}

// What the player has and can hold: the pack's own capacities, read as the signed bytes the
// server means them as, and the counts of its lists.
struct Room {
  std::int64_t item_capacity = 0;
  std::int64_t container_capacity = 0;
  std::int64_t item_count = 0;
  std::int64_t container_count = 0;
};

Room player_room(const Objects& objects, const Weenie& player) {
  Room room;
  room.item_capacity = static_cast<std::int8_t>(player.pwd.items_capacity.value_or(0));
  room.container_capacity = static_cast<std::int8_t>(player.pwd.containers_capacity.value_or(0));
  if (const ObjectInventory* inv = objects.inventory(player.id)) {
    room.item_count = std::min<std::int64_t>(static_cast<std::int64_t>(inv->items.size()), kI32Max);
    room.container_count =
        std::min<std::int64_t>(static_cast<std::int64_t>(inv->containers.size()), kI32Max);
  }
  return room;
}

// The description a buy-basket object is priced on: the stock's, the live one, the saved one.
const protocol::PublicWeenieDesc* buyable_description(const Shop& shop, const Objects& objects,
                                                      ObjectId id) {
  if (const ItemProfile* stock = shop.stock_item(id)) {
    return &stock->pwd;
  }
  return vendor_basket_description(shop, objects, id);
}

std::int32_t buy_quantity(const protocol::PublicWeenieDesc& desc, std::int32_t amount) {
  return desc.stack_size && *desc.stack_size > 1 ? amount : 1;
}

bool has_contents(const Objects& objects, ObjectId id) {
  const ObjectInventory* inv = objects.inventory(id);
  return inv != nullptr && (!inv->items.empty() || !inv->containers.empty());
}

bool in_lines(const std::vector<BasketLine>& lines, ObjectId id) {
  return std::any_of(lines.begin(), lines.end(),
                     [id](const BasketLine& line) { return line.object == id; });
}

// Every send to a vendor: the lock waits for the vendor's refreshed stock, and the magic
// state counts one more action the server has to answer.
void after_vendor_send(World& world, ObjectId vendor, ServerTime now) {
  take_request_lock(world, InventoryRequest::ShopEvent, vendor, now);
  ++world.magic.busy_count;
}

std::int32_t clamp_i32(std::int64_t value) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(), kI32Max));
}

}  // namespace

bool add_to_buy_list(Shop& shop, const Objects& objects, ObjectId id, std::int32_t amount) {
  const protocol::PublicWeenieDesc* desc = buyable_description(shop, objects, id);
  if (desc == nullptr) {
    return false;
  }
  std::int64_t quantity = buy_quantity(*desc, amount);
  if (const ItemProfile* stock = shop.stock_item(id); stock != nullptr && stock->amount != -1) {
    std::int64_t in_basket = 0;
    for (const BasketLine& line : shop.buy_list) {
      if (line.object == id) {
        in_basket += line.amount;
      }
    }
    quantity = std::min(quantity, std::max<std::int64_t>(stock->amount - in_basket, 0));
  }
  if (quantity <= 0) {
    return false;
  }
  protocol::PublicWeenieDesc saved = *desc;
  shop.basket_descriptions.insert_or_assign(id, std::move(saved));
  shop.buy_list.push_back(BasketLine{id, static_cast<std::int32_t>(quantity)});
  return true;
}

PurchaseOutcome buy_single_item(World& world, ObjectId id, std::int32_t amount,
                                RequestSink& requests, NoticeSink& notices, ServerTime now) {
  Shop& shop = world.shop;
  if (!shop.vendor_id) {
    return PurchaseOutcome::NothingToBuy;
  }
  const protocol::PublicWeenieDesc* desc = buyable_description(world.shop, world.objects, id);
  if (desc == nullptr) {
    return PurchaseOutcome::NothingToBuy;
  }
  const std::int32_t quantity = buy_quantity(*desc, amount);
  // The served game compares the charge as a signed number: a charge too large to fit reads
  // as -1 and is left for the server to refuse.
  const auto price = static_cast<std::int32_t>(shop_sell_price(world, *desc, quantity));
  if (funds(shop) < price) {
    refuse(notices, kNotEnoughMoney);
    return PurchaseOutcome::RefusedForMoney;
  }
  const Weenie* player =
      world.objects.player ? world.objects.weenie(*world.objects.player) : nullptr;
  if (player == nullptr) {
    refuse(notices, kNoRoom);
    return PurchaseOutcome::RefusedForRoom;
  }
  const Room room = player_room(world.objects, *player);
  const bool full = is_container_like(*desc) ? room.container_count == room.container_capacity
                                             : room.item_count == room.item_capacity;
  if (full) {
    refuse(notices, kNoRoom);
    return PurchaseOutcome::RefusedForRoom;
  }
  if (shop.profile.trade_id != 0) {
    shop.last_sale = quantity;
  }
  PendingBuy pending;
  if (const ItemProfile* stock = shop.stock_item(id)) {
    pending.rows.push_back(ItemProfile{quantity, id, stock->pwd});
  }
  pending.owned = owned_vendor_quantities(world.objects);
  shop.pending_transaction = std::move(pending);
  const ObjectId vendor = *shop.vendor_id;
  requests.send(protocol::VendorBuy{
      vendor, {protocol::ItemProfile{quantity, id, std::nullopt}}, shop.profile.trade_id});
  after_vendor_send(world, vendor, now);
  return PurchaseOutcome::Sent;
}

PurchaseOutcome buy_all(World& world, RequestSink& requests, NoticeSink& notices, ServerTime now) {
  Shop& shop = world.shop;
  if (!shop.vendor_id || shop.buy_list.empty()) {
    return PurchaseOutcome::NothingToBuy;
  }
  const std::uint32_t total = transaction_value(world);
  if (funds(shop) < std::int64_t{total}) {
    refuse(notices, kNotEnoughMoney);
    return PurchaseOutcome::RefusedForMoney;
  }
  std::int64_t item_need = 0;
  std::int64_t container_need = 0;
  for (const BasketLine& line : shop.buy_list) {
    const Weenie* w = world.objects.weenie(line.object);
    if (w != nullptr && is_container_like(*w)) {
      ++container_need;
    } else {
      ++item_need;
    }
  }
  const Weenie* player =
      world.objects.player ? world.objects.weenie(*world.objects.player) : nullptr;
  const Room room = player != nullptr ? player_room(world.objects, *player) : Room{};
  const bool no_room = (!world.objects.player && (item_need > 0 || container_need > 0)) ||
                       room.container_capacity - room.container_count < container_need ||
                       room.item_capacity - room.item_count < item_need;
  if (no_room) {
    refuse(notices, kNoRoom);
    return PurchaseOutcome::RefusedForRoom;
  }
  if (shop.profile.trade_id != 0) {
    shop.last_sale = clamp_i32(total);
  }
  std::optional<protocol::VendorBuy> message = shop.event_buy();
  PendingBuy pending;
  for (const BasketLine& line : shop.buy_list) {
    if (const ItemProfile* stock = shop.stock_item(line.object)) {
      pending.rows.push_back(ItemProfile{std::max(line.amount, 0), line.object, stock->pwd});
    }
  }
  pending.owned = owned_vendor_quantities(world.objects);
  shop.pending_transaction = std::move(pending);
  const ObjectId vendor = *shop.vendor_id;
  requests.send(std::move(*message));
  after_vendor_send(world, vendor, now);
  return PurchaseOutcome::Sent;
}

void clear_buy_list(Shop& shop, std::optional<ObjectId> object) {
  if (object) {
    std::erase_if(shop.buy_list, [&](const BasketLine& line) { return line.object == *object; });
  } else {
    shop.buy_list.clear();
  }
  prune_vendor_basket_descriptions(shop);
}

bool add_item_to_sell(World& world, ObjectId id, NoticeSink& notices) {
  if (auto why = drag_item_acceptable(world.shop, world.objects, id); !why) {
    refuse(notices, std::move(why.error().text));
    return false;
  }
  return vendor_add_item(world, id, Announce::On, CheckLimits::Off, notices);
}

bool vendor_add_item(World& world, ObjectId id, Announce announce, CheckLimits check,
                     NoticeSink& notices) {
  const Weenie* w = world.objects.weenie(id);
  if (w == nullptr) {
    return false;
  }
  if (check == CheckLimits::On && vendor_buy_price_on(world.shop.profile, true, w->pwd) == 0 &&
      (w->pwd.bitfield & kBitPlayer) == 0) {
    return false;
  }
  if (has_contents(world.objects, id)) {
    const ObjectInventory* inv = world.objects.inventory(id);
    if (announce == Announce::Off || inv->items.empty()) {
      return false;
    }
    refuse(notices, fmt::format("Selling contents of {}", object_name(*w, NameForm::ByStackSize)));
    const std::vector<ObjectId> items = inv->items;
    bool any = false;
    for (ObjectId item : items) {
      any = vendor_add_item(world, item, Announce::Off, CheckLimits::On, notices) || any;
    }
    return any;
  }
  if (in_lines(world.shop.sell_list, id)) {
    return false;
  }
  world.shop.basket_descriptions.insert_or_assign(id, w->pwd);
  world.shop.sell_list.push_back(BasketLine{id, 1});
  world.set_selected_object(id, SelectionForce::Unforced, notices);
  if (Weenie* m = world.objects.weenie_mut(id)) {
    m->sell_state = 1;
  }
  notices.emit(notice::VendorItemAdded{id});
  return true;
}

std::expected<bool, std::string> sell_single_item(World& world, ObjectId id, std::uint32_t amount,
                                                  std::uint32_t stack, RequestSink& requests,
                                                  NoticeSink&, ServerTime now) {
  Shop& shop = world.shop;
  Weenie* w = world.objects.weenie_mut(id);
  if (!shop.vendor_id || w == nullptr) {
    return false;
  }
  if (is_container_like(*w) && has_contents(world.objects, id)) {
    return std::unexpected(std::string("Cannot sell container that isn't empty"));
  }
  const bool whole = !w->pwd.stack_size || *w->pwd.stack_size < 2 || amount >= stack;
  if (!whole) {
    return std::unexpected(std::string("Cannot sell part of a stack"));
  }
  shop.last_sale = 0;
  PendingSell pending;
  if (world.objects.is_owned_by_player(id)) {
    pending.owned.push_back(id);
  }
  shop.pending_transaction = std::move(pending);
  const ObjectId vendor = *shop.vendor_id;
  requests.send(protocol::VendorSell{vendor, {protocol::ItemProfile{1, id, std::nullopt}}});
  after_vendor_send(world, vendor, now);
  w->sell_state = 0;
  return true;
}

bool sell_all(World& world, RequestSink& requests, ServerTime now) {
  Shop& shop = world.shop;
  if (!shop.vendor_id) {
    return false;
  }
  std::optional<protocol::VendorSell> message = shop.event_sell();
  if (!message) {
    return false;
  }
  shop.last_sale = 0;
  PendingSell pending;
  for (const protocol::ItemProfile& item : message->items) {
    if (world.objects.is_owned_by_player(item.iid)) {
      pending.owned.push_back(item.iid);
    }
  }
  shop.pending_transaction = std::move(pending);
  const ObjectId vendor = *shop.vendor_id;
  requests.send(std::move(*message));
  after_vendor_send(world, vendor, now);
  clear_sell_marks(world.shop, world.objects);
  return true;
}

bool remove_from_sell_list(Shop& shop, Objects& objects, ObjectId id) {
  const std::size_t removed =
      std::erase_if(shop.sell_list, [id](const BasketLine& line) { return line.object == id; });
  if (removed == 0) {
    return false;
  }
  if (Weenie* w = objects.weenie_mut(id)) {
    w->sell_state = 0;
  }
  prune_vendor_basket_descriptions(shop);
  return true;
}

std::size_t clear_sell_marks(const Shop& shop, Objects& objects) {
  std::size_t cleared = 0;
  for (const BasketLine& line : shop.sell_list) {
    Weenie* w = objects.weenie_mut(line.object);
    if (w != nullptr && w->sell_state != 0) {
      w->sell_state = 0;
      ++cleared;
    }
  }
  return cleared;
}

std::size_t flush_sell_list_sell_state(Shop& shop, Objects& objects) {
  const std::size_t cleared = clear_sell_marks(shop, objects);
  shop.sell_list.clear();
  prune_vendor_basket_descriptions(shop);
  return cleared;
}

bool split_item_to_sell(World& world, ObjectId id, std::uint32_t amount, std::uint32_t slot,
                        RequestSink& requests, NoticeSink& notices, ServerTime now) {
  if (auto why = drag_item_acceptable(world.shop, world.objects, id); !why) {
    refuse(notices, std::move(why.error().text));
    return false;
  }
  const Weenie* w = world.objects.weenie(id);
  const ObjectId holder = w->pwd.container_id.value_or(ObjectId{});
  if (!attempt_to_place_in_container(world, id, holder, std::nullopt, slot, AutoMerge::Off, amount,
                                     stack_size_of(w), InventorySinks{notices, requests}, now)) {
    refuse(notices, "Cannot split the stack to sell it");
    return false;
  }
  w = world.objects.weenie(id);
  const std::uint32_t expected = world.selected == id ? amount : stack_size_of(w);
  refuse(notices, fmt::format("Splitting the {} before selling them",
                              w != nullptr ? object_name(*w, NameForm::ByStackSize) : ""));
  vendor_add_item(world, id, Announce::On, CheckLimits::Off, notices);
  world.shop.pending_sell_split = PendingSellSplit{id, w != nullptr ? w->pwd.wcid : 0, expected};
  return true;
}

bool vendor_split_item_attributes_changed(World& world, ObjectId id, bool changed,
                                          NoticeSink& notices) {
  Shop& shop = world.shop;
  if (!shop.pending_sell_split || !changed) {
    return false;
  }
  const Weenie* w = world.objects.weenie(id);
  if (w == nullptr) {
    return false;
  }
  const PendingSellSplit split = *shop.pending_sell_split;
  // The stack being split shrinks by the amount split off and may then match the size
  // expected of the new stack; it is never the stack that arrives.
  if (id == split.placeholder) {
    return true;
  }
  const std::uint32_t size = std::max<std::uint32_t>(w->pwd.stack_size.value_or(1), 1);
  if (w->pwd.wcid != split.wcid || size != split.stack_size) {
    return true;
  }
  shop.pending_sell_split.reset();
  const auto at =
      std::find_if(shop.sell_list.begin(), shop.sell_list.end(),
                   [&](const BasketLine& line) { return line.object == split.placeholder; });
  if (at == shop.sell_list.end()) {
    return true;
  }
  if (has_contents(world.objects, id)) {
    remove_from_sell_list(world.shop, world.objects, split.placeholder);
    return true;
  }
  const auto index = at - shop.sell_list.begin();
  shop.basket_descriptions.insert_or_assign(id, w->pwd);
  shop.sell_list.insert(shop.sell_list.begin() + index, BasketLine{id, 1});
  if (world.selected == split.placeholder) {
    world.set_selected_object(id, SelectionForce::Unforced, notices);
  }
  world.objects.weenie_mut(id)->sell_state = 1;
  remove_from_sell_list(world.shop, world.objects, split.placeholder);
  return true;
}

namespace {

void resize_stack(protocol::PublicWeenieDesc& desc, std::uint32_t size) {
  const std::uint64_t divisor = desc.stack_size && *desc.stack_size > 1 ? *desc.stack_size : 1;
  const std::uint64_t unit = desc.value.value_or(0) / divisor;
  const std::uint64_t value = unit * size;
  desc.stack_size = static_cast<std::uint16_t>(size);
  desc.value = value > kPriceOutOfRange ? kPriceOutOfRange : static_cast<std::uint32_t>(value);
}

}  // namespace

bool set_object_stack_size(World& world, ObjectId id, std::uint32_t size) {
  if (size >= 65536) {
    return false;
  }
  bool found = false;
  for (ItemProfile& item : world.shop.stock) {
    if (item.iid == id) {
      resize_stack(item.pwd, size);
      found = true;
      break;
    }
  }
  if (Weenie* w = world.objects.weenie_mut(id)) {
    resize_stack(w->pwd, size);
    found = true;
  }
  refresh_stack_split(world);
  return found;
}

namespace {

// Whether the sale is still waiting for objects to leave the player.
bool settle_sell(Shop& shop, const Objects& objects, PendingSell& sell) {
  std::vector<ObjectId> gone;
  for (ObjectId id : sell.owned) {
    if (!objects.is_owned_by_player(id)) {
      gone.push_back(id);
    }
  }
  for (ObjectId id : gone) {
    std::erase_if(shop.sell_list, [id](const BasketLine& line) { return line.object == id; });
    std::erase(sell.owned, id);
  }
  return !sell.owned.empty();
}

// Whether the purchase is still waiting for goods to arrive.
bool settle_buy(Shop& shop, const Objects& objects, PendingBuy& buy) {
  const std::map<std::uint32_t, std::int64_t> now = owned_vendor_quantities(objects);
  std::vector<BasketLine>& basket = shop.buy_list;
  for (ItemProfile& row : buy.rows) {
    const std::uint32_t wcid = row.pwd.wcid;
    std::int64_t& before = buy.owned[wcid];
    std::int64_t arrived = 0;
    if ((row.pwd.obj_type & kObjTypeVendorRestocked) != 0) {
      arrived = row.amount;
      row.amount = 0;
    } else {
      const auto it = now.find(wcid);
      const std::int64_t held = it == now.end() ? 0 : it->second;
      arrived = std::max<std::int64_t>(0, std::min<std::int64_t>(held - before, row.amount));
      before += arrived;
      row.amount = clamp_i32(std::int64_t{row.amount} - arrived);
    }
    for (BasketLine& line : basket) {
      if (arrived <= 0) {
        break;
      }
      if (line.object == row.iid && line.amount > 0) {
        const std::int64_t taken = std::min<std::int64_t>(arrived, line.amount);
        line.amount = clamp_i32(std::int64_t{line.amount} - taken);
        arrived -= taken;
      }
    }
  }
  std::erase_if(basket, [](const BasketLine& line) { return line.amount <= 0; });
  return std::any_of(buy.rows.begin(), buy.rows.end(),
                     [](const ItemProfile& row) { return row.amount > 0; });
}

}  // namespace

void reconcile_vendor_transaction(Shop& shop, const Objects& objects) {
  std::optional<PendingTransaction> pending = std::exchange(shop.pending_transaction, {});
  if (pending) {
    bool keep = true;
    if (auto* sell = std::get_if<PendingSell>(&*pending)) {
      keep = !sell->refreshed || settle_sell(shop, objects, *sell);
    } else if (auto* buy = std::get_if<PendingBuy>(&*pending)) {
      keep = !buy->refreshed || settle_buy(shop, objects, *buy);
    }
    if (keep) {
      shop.pending_transaction = std::move(pending);
    }
  }
  prune_vendor_basket_descriptions(shop);
}

}  // namespace ostrel::client_model
