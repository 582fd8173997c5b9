#include <ostrel/client-model/commerce/shop.hpp>

#include <algorithm>
#include <limits>

namespace ostrel::client_model {

const ItemProfile* Shop::stock_item(ObjectId id) const {
  for (const ItemProfile& item : stock) {
    if (item.iid == id) {
      return &item;
    }
  }
  return nullptr;
}

namespace {

std::vector<protocol::ItemProfile> merged_lines(const std::vector<BasketLine>& lines) {
  std::vector<protocol::ItemProfile> out;
  std::vector<std::int64_t> sums;
  for (const BasketLine& line : lines) {
    auto it = std::find_if(out.begin(), out.end(),
                           [&](const protocol::ItemProfile& p) { return p.iid == line.object; });
    if (it == out.end()) {
      out.push_back(protocol::ItemProfile{0, line.object, std::nullopt});
      sums.push_back(line.amount);
    } else {
      sums[static_cast<std::size_t>(it - out.begin())] += line.amount;
    }
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i].amount = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(sums[i], std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
  }
  return out;
}

}  // namespace

std::optional<protocol::VendorBuy> Shop::event_buy() const {
  if (!vendor_id || buy_list.empty()) {
    return std::nullopt;
  }
  return protocol::VendorBuy{*vendor_id, merged_lines(buy_list), 0};
}

std::optional<protocol::VendorSell> Shop::event_sell() const {
  if (!vendor_id || sell_list.empty()) {
    return std::nullopt;
  }
  return protocol::VendorSell{*vendor_id, merged_lines(sell_list)};
}

}  // namespace ostrel::client_model
