#include <ostrel/client-model/commerce/vendor_shop.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <ostrel/client-model/commerce/vendor_baskets.hpp>
#include <ostrel/client-model/inventory/ground_container.hpp>
#include <ostrel/client-model/inventory/inventory_lock.hpp>
#include <ostrel/client-model/inventory/item_runs.hpp>

namespace ostrel::client_model {

namespace {

constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
// The single-precision factors the served game prices promissory notes with.
constexpr double kNoteBuyFactor = 0.800000011920929;
constexpr double kNoteSellFactor = 1.100000023841858;
constexpr double kNoteSellAnywhereFactor = 1.149999976158142;

// A computed price as the protocol carries it: never 0, and 4294967295 for anything that
// does not fit a signed 32-bit number (a NaN factor included).
std::uint32_t price_from(double price) {
  if (!(price >= 0.0) || price > static_cast<double>(kI32Max)) {
    return kPriceOutOfRange;
  }
  const auto whole = static_cast<std::uint32_t>(price);
  return whole == 0 ? 1 : whole;
}

std::uint32_t add_saturating(std::uint32_t a, std::uint32_t b) {
  const std::uint64_t sum = std::uint64_t{a} + b;
  return sum > kPriceOutOfRange ? kPriceOutOfRange : static_cast<std::uint32_t>(sum);
}

bool cash_anywhere(const World& world) {
  return world.era_features.trade_notes_cash_anywhere;
}

// The limits the vendor sets on what it takes: type and per-unit value.
bool vendor_takes(const protocol::VendorProfile& profile, const protocol::PublicWeenieDesc& desc) {
  if ((desc.obj_type & profile.item_types) == 0) {
    return false;
  }
  const std::int64_t unit = per_unit_value(desc);
  if (unit == 0) {
    return false;
  }
  if (profile.max_value != -1 && unit > profile.max_value) {
    return (desc.obj_type & kObjTypePromissoryNote) != 0;
  }
  return profile.min_value == -1 || unit >= profile.min_value;
}

PositionState state_from_description(const protocol::PublicWeenieDesc& desc) {
  if (desc.container_id && desc.container_id->value != 0) {
    return PositionState::InContainer;
  }
  if (desc.wielder_id && desc.wielder_id->value != 0) {
    return PositionState::Wielded;
  }
  return PositionState::In3dView;
}

std::int32_t player_money(const Objects& objects) {
  if (!objects.player) {
    return 0;
  }
  const Weenie* player = objects.weenie(*objects.player);
  if (player == nullptr || !player->qualities) {
    return 0;
  }
  return player->qualities->int_property(kMoneyQuality).value_or(0);
}

}  // namespace

std::int64_t per_unit_value(const protocol::PublicWeenieDesc& desc) {
  const std::int64_t value = std::min<std::int64_t>(desc.value.value_or(0), kI32Max);
  if (desc.stack_size && *desc.stack_size != 0) {
    return value / *desc.stack_size;
  }
  return value;
}

std::uint32_t vendor_buy_price_on(const protocol::VendorProfile& profile, bool cash_anywhere,
                                  const protocol::PublicWeenieDesc& desc) {
  if (!vendor_takes(profile, desc)) {
    return 0;
  }
  const double unit = static_cast<double>(per_unit_value(desc));
  const double quantity = desc.stack_size && *desc.stack_size != 0 ? *desc.stack_size : 1;
  double price = 0.0;
  if (!cash_anywhere && desc.obj_type == kObjTypePromissoryNote) {
    price = std::floor(quantity * (unit * kNoteBuyFactor) + 0.1);
  } else {
    const double factor =
        desc.obj_type == kObjTypePromissoryNote ? 1.0 : static_cast<double>(profile.buy_price);
    price = std::floor(quantity * (factor * unit) + 0.1);
  }
  return price_from(price);
}

std::uint32_t shop_buy_price(const World& world, const protocol::PublicWeenieDesc& desc) {
  return vendor_buy_price_on(world.shop.profile, cash_anywhere(world), desc);
}

std::uint32_t shop_sell_price(const World& world, const protocol::PublicWeenieDesc& desc,
                              std::int32_t amount) {
  const double unit = static_cast<double>(per_unit_value(desc));
  const bool note = desc.obj_type == kObjTypePromissoryNote;
  double price = 0.0;
  if (note && !cash_anywhere(world)) {
    price = std::ceil(unit * kNoteSellFactor * amount - 0.1);
  } else {
    const double factor =
        note ? kNoteSellAnywhereFactor : static_cast<double>(world.shop.profile.sell_price);
    price = std::ceil(factor * unit * amount - 0.1);
  }
  return price_from(price);
}

std::uint32_t sell_value(const World& world) {
  std::uint32_t total = 0;
  for (const BasketLine& line : world.shop.sell_list) {
    if (const protocol::PublicWeenieDesc* desc =
            vendor_basket_description(world.shop, world.objects, line.object)) {
      total = add_saturating(total, shop_buy_price(world, *desc));
    }
  }
  return total;
}

std::uint32_t transaction_value(const World& world) {
  std::uint32_t total = 0;
  for (const BasketLine& line : world.shop.buy_list) {
    const protocol::PublicWeenieDesc* desc = nullptr;
    if (const ItemProfile* stock = world.shop.stock_item(line.object)) {
      desc = &stock->pwd;
    } else {
      desc = vendor_basket_description(world.shop, world.objects, line.object);
    }
    if (desc != nullptr) {
      total = add_saturating(total, shop_sell_price(world, *desc, line.amount));
    }
  }
  return total;
}

const protocol::PublicWeenieDesc* vendor_basket_description(const Shop& shop,
                                                            const Objects& objects, ObjectId id) {
  if (const Weenie* w = objects.weenie(id)) {
    return &w->pwd;
  }
  const auto it = shop.basket_descriptions.find(id);
  return it == shop.basket_descriptions.end() ? nullptr : &it->second;
}

void prune_vendor_basket_descriptions(Shop& shop) {
  const auto listed = [&](ObjectId id) {
    const auto in = [id](const std::vector<BasketLine>& lines) {
      return std::any_of(lines.begin(), lines.end(),
                         [id](const BasketLine& line) { return line.object == id; });
    };
    return in(shop.buy_list) || in(shop.sell_list);
  };
  std::erase_if(shop.basket_descriptions, [&](const auto& entry) { return !listed(entry.first); });
}

std::optional<std::int32_t> trade_currency_held(const Shop& shop, const Objects& objects) {
  const protocol::VendorProfile& profile = shop.profile;
  if (profile.trade_id == 0) {
    return std::nullopt;
  }
  if (objects.player && objects.inventory(*objects.player) != nullptr) {
    const std::uint32_t held = carried_count(objects, carried_query::Wcid{profile.trade_id});
    return static_cast<std::int32_t>(std::min<std::int64_t>(held, kI32Max));
  }
  const std::int64_t left = std::int64_t{profile.trade_num} - shop.last_sale;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 0, kI32Max));
}

std::optional<ObjectId> trade_currency_item(const Shop& shop, const Objects& objects) {
  const std::uint32_t trade_id = shop.profile.trade_id;
  if (trade_id == 0 || !objects.player || objects.inventory(*objects.player) == nullptr) {
    return std::nullopt;
  }
  for (ObjectId id : carried_items(objects)) {
    const Weenie* w = objects.weenie(id);
    if (w != nullptr && w->pwd.wcid == trade_id) {
      return id;
    }
  }
  return std::nullopt;
}

std::map<std::uint32_t, std::int64_t> owned_vendor_quantities(const Objects& objects) {
  std::map<std::uint32_t, std::int64_t> owned;
  objects.tables.weenies.for_each([&](ObjectId id, const Weenie& w) {
    if (objects.is_owned_by_player(id)) {
      owned[w.pwd.wcid] += stack_size_of(&w);
    }
  });
  return owned;
}

primitives::Permission drag_item_acceptable(const Shop& shop, const Objects& objects, ObjectId id) {
  const Weenie* w = objects.weenie(id);
  if (w == nullptr || !objects.is_owned_by_player(id)) {
    return std::unexpected(primitives::PlayerRefusal("You can only sell items you are carrying"));
  }
  if (const ObjectInventory* inv = objects.inventory(id); inv != nullptr && !inv->items.empty()) {
    return {};
  }
  const protocol::VendorProfile& profile = shop.profile;
  if ((w->pwd.obj_type & profile.item_types) == 0) {
    return std::unexpected(primitives::PlayerRefusal("That item cannot be sold here"));
  }
  const std::int64_t unit = per_unit_value(w->pwd);
  if (unit == 0) {
    return std::unexpected(primitives::PlayerRefusal("That item has no value and cannot be sold"));
  }
  const bool over_max = profile.max_value != -1 && unit > profile.max_value;
  if (!over_max && profile.min_value != -1 && profile.min_value > unit) {
    return std::unexpected(primitives::PlayerRefusal("That item is too cheap to sell here"));
  }
  if (over_max && (w->pwd.obj_type & kObjTypePromissoryNote) == 0) {
    return std::unexpected(primitives::PlayerRefusal("That item is too valuable to sell here"));
  }
  return {};
}

namespace {

// The refreshed stock of the same vendor caps each row of a purchase still waiting at what
// the stock shows was sold.
void cap_pending_buy(PendingBuy& buy, const std::vector<ItemProfile>& old_stock,
                     const std::vector<ItemProfile>& new_stock) {
  for (ItemProfile& row : buy.rows) {
    const auto old_it = std::find_if(old_stock.begin(), old_stock.end(),
                                     [&](const ItemProfile& p) { return p.iid == row.iid; });
    if (old_it == old_stock.end() || old_it->amount == -1 ||
        (old_it->pwd.obj_type & kObjTypeVendorRestocked) != 0) {
      continue;
    }
    const auto new_it = std::find_if(new_stock.begin(), new_stock.end(),
                                     [&](const ItemProfile& p) { return p.iid == row.iid; });
    const std::int64_t now_held = new_it == new_stock.end() ? 0 : std::max(new_it->amount, 0);
    const std::int64_t bought = std::clamp<std::int64_t>(
        std::int64_t{old_it->amount} - now_held, std::numeric_limits<std::int32_t>::min(), kI32Max);
    row.amount = static_cast<std::int32_t>(
        std::min<std::int64_t>(row.amount, std::max<std::int64_t>(bought, 0)));
  }
  buy.refreshed = true;
}

}  // namespace

std::size_t handle_vendor_info(World& world, const protocol::VendorInfo& message,
                               RequestSink& requests, NoticeSink& notices, ServerTime now) {
  set_ground_object(world, GroundOpen::Close, ObjectId{}, SendClose::Yes,
                    InventorySinks{notices, requests}, now);

  const ObjectId vendor = message.merchant_id;
  Shop& shop = world.shop;
  const bool same = shop.vendor_id == vendor;
  const bool attempted = shop.attempt_open_vendor == vendor;
  const std::optional<ObjectId> sale = shop.attempt_sale_object;

  std::vector<ItemProfile> stock;
  for (const protocol::ItemProfile& item : message.items) {
    if (item.pwd) {
      stock.push_back(ItemProfile{item.amount, item.iid, *item.pwd});
    }
  }

  if (same) {
    if (shop.pending_transaction) {
      if (auto* sell = std::get_if<PendingSell>(&*shop.pending_transaction)) {
        sell->refreshed = true;
      } else if (auto* buy = std::get_if<PendingBuy>(&*shop.pending_transaction);
                 buy != nullptr && !buy->refreshed) {
        cap_pending_buy(*buy, shop.stock, stock);
      }
    }
    reconcile_vendor_transaction(world.shop, world.objects);
  } else {
    clear_sell_marks(world.shop, world.objects);
    Shop fresh;
    fresh.total_value = shop.total_value;
    shop = std::move(fresh);
    shop.mode = attempted ? ShopMode::Sell : ShopMode::Buy;
  }

  shop.vendor_id = vendor;
  shop.profile = message.profile;
  shop.stock = std::move(stock);
  shop.attempt_open_vendor.reset();
  shop.attempt_sale_object.reset();
  shop.last_sale = 0;
  shop.total_value = player_money(world.objects);

  if (world.request_lock.pending == InventoryRequest::ShopEvent &&
      world.request_lock.object == vendor) {
    release_request_lock(world);
  }

  for (const ItemProfile& item : shop.stock) {
    if (Weenie* w = world.objects.weenie_mut(item.iid)) {
      if (!world.objects.is_owned_by_player(item.iid)) {
        w->pwd = item.pwd;
      }
      world.objects.tables.doomed.remove(item.iid);
    } else {
      Weenie created;
      created.id = item.iid;
      created.pwd = item.pwd;
      created.current_state = state_from_description(item.pwd);
      world.objects.tables.weenies.insert(item.iid, std::move(created));
      world.declare_valid(item.iid, notices, now);
    }
  }

  const std::size_t count = shop.stock.size();
  notices.emit(
      notice::VendorInfo{count, pack_pair(vendor.value, static_cast<std::uint32_t>(shop.mode))});

  const Weenie* vendor_weenie = world.objects.weenie(vendor);
  const double radius = vendor_weenie != nullptr
                            ? static_cast<double>(vendor_weenie->pwd.use_radius.value_or(0.0F))
                            : 0.0;
  world.object_range_checks.add(RangeHandler::Vendor, vendor, radius, true, false, now);

  if (attempted && sale) {
    add_item_to_sell(world, *sale, notices);
  }
  return count;
}

bool close_vendor(World& world, NoticeSink& notices) {
  if (!world.shop.vendor_id) {
    return false;
  }
  const ObjectId vendor = *world.shop.vendor_id;
  flush_sell_list_sell_state(world.shop, world.objects);
  world.object_range_checks.queue(RangeHandler::Vendor, vendor);
  const std::int32_t total_value = world.shop.total_value;
  world.shop = Shop{};
  world.shop.total_value = total_value;
  notices.emit(notice::VendorClosed{});
  return true;
}

std::expected<bool, std::string> close_vendor_button(World& world, NoticeSink& notices) {
  if (!world.shop.buy_list.empty() || !world.shop.sell_list.empty()) {
    return std::unexpected(std::string(kUnfinishedTransactions));
  }
  return close_vendor(world, notices);
}

}  // namespace ostrel::client_model
