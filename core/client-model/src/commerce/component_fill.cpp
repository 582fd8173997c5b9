#include <ostrel/client-model/commerce/component_fill.hpp>

#include <algorithm>
#include <limits>

#include <ostrel/client-model/commerce/vendor_shop.hpp>
#include <ostrel/client-model/inventory/inventory_lock.hpp>

namespace ostrel::client_model {

namespace {

constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t kUnlistedCategory = 8;

const ComponentBase* component_base(const ComponentCatalogue& catalogue, std::uint32_t class_id) {
  const auto scid = catalogue.wcid_to_scid.find(class_id);
  if (scid == catalogue.wcid_to_scid.end()) {
    return nullptr;
  }
  const auto base = catalogue.bases.find(scid->second);
  return base == catalogue.bases.end() ? nullptr : &base->second;
}

std::int64_t carried_component(const MagicState& magic, std::uint32_t class_id,
                               std::uint32_t category) {
  const std::vector<ComponentData>& list = magic.components.category(category);
  const auto it = std::find_if(list.begin(), list.end(), [&](const ComponentData& data) {
    return data.class_id == class_id;
  });
  return it == list.end() ? 0 : it->num_items;
}

}  // namespace

void add_missing_comp(const ComponentCatalogue& catalogue, std::uint32_t class_id,
                      std::string& missing) {
  missing += missing.empty() ? "There was not enough: " : ", ";
  if (const ComponentBase* base = component_base(catalogue, class_id)) {
    missing += base->name;
  }
}

ComponentFillReport fill_component_list(World& world,
                                        const std::map<std::uint32_t, std::int32_t>& desired_comps,
                                        CategoryFilter filter, std::uint32_t category,
                                        std::int32_t budget, NoticeSink& notices) {
  ComponentFillReport report;
  Shop& shop = world.shop;
  if (!shop.vendor_id) {
    refuse(notices, "You need an open vendor.");
    return report;
  }
  report.desired = static_cast<std::uint32_t>(desired_comps.size());
  std::string missing;
  // Sums in 64 bits: a charge that does not fit reads as 4294967295, and adding such charges
  // up in 32 bits would wrap round to a small total that slips under the budget.
  std::int64_t running_amount = 0;
  std::int64_t running_price = 0;
  std::size_t remaining = desired_comps.size();
  for (const auto& [class_id, desired] : desired_comps) {
    --remaining;
    const ComponentBase* base = component_base(world.magic.catalogue, class_id);
    const std::uint32_t cat = base != nullptr ? base->category : kUnlistedCategory;
    const std::int64_t carried = carried_component(world.magic, class_id, cat);
    if ((filter == CategoryFilter::On && cat != category) || carried >= desired) {
      continue;
    }
    ++report.needed;
    const std::int64_t need = std::min<std::int64_t>(desired - carried, kI32Max);
    const auto stock = std::find_if(shop.stock.begin(), shop.stock.end(),
                                    [&](const ItemProfile& p) { return p.pwd.wcid == class_id; });
    if (stock == shop.stock.end()) {
      add_missing_comp(world.magic.catalogue, class_id, missing);
      ++report.absent;
      continue;
    }
    const std::int64_t limit =
        stock->amount == -1 ? need : std::min<std::int64_t>(stock->amount, need);
    // What the basket already holds of the object counts over all its lines, so that a
    // second fill asks only for what is still missing.
    std::int64_t in_basket = 0;
    for (const BasketLine& line : shop.buy_list) {
      if (line.object == stock->iid) {
        in_basket += line.amount;
      }
    }
    const std::int64_t want = need - in_basket;
    std::int64_t amount = want;
    if (limit < want) {
      add_missing_comp(world.magic.catalogue, class_id, missing);
      ++report.short_supplied;
      amount = limit;
    }
    // Nothing to add: a line of zero or fewer would only be priced as 4294967295.
    if (amount <= 0) {
      continue;
    }
    const auto amount32 = static_cast<std::int32_t>(std::min(amount, kI32Max));
    shop.basket_descriptions.insert_or_assign(stock->iid, stock->pwd);
    shop.buy_list.push_back(BasketLine{stock->iid, amount32});
    running_amount = std::min(running_amount + amount32, kI32Max);
    running_price =
        std::min<std::int64_t>(running_price + shop_sell_price(world, *stock, amount32), kI32Max);
    ++report.added;
    if (remaining > 0 && budget != 0 && running_price >= budget) {
      shop.buy_list.pop_back();
      feedback_line(notices, "Buying aborted; max price reached.\n");
      report.aborted = true;
      break;
    }
  }
  report.amount = static_cast<std::int32_t>(running_amount);
  report.price = static_cast<std::int32_t>(running_price);
  if (!missing.empty()) {
    feedback_line(notices, missing);
    report.missing_text = std::move(missing);
  }
  shop.last_sale = 0;
  return report;
}

}  // namespace ostrel::client_model
