#pragma once

// A world for the vendor, trade, loot-all and salvage tests: the inventory test world with a
// request sink of the whole model, a vendor, descriptions made in one line, and the player's
// money.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ostrel/client-model/commerce/vendor_shop.hpp>
#include <ostrel/client-model/objects/request.hpp>

#include "inventory/inventory_builder.hpp"

namespace ostrel::client_model {
namespace {

constexpr std::uint32_t kVendor = 0x7001;

inline protocol::PublicWeenieDesc goods(std::string name, std::uint32_t wcid,
                                        std::uint32_t obj_type, std::uint32_t value,
                                        std::optional<std::uint16_t> stack = std::nullopt) {
  protocol::PublicWeenieDesc desc;
  desc.name = std::move(name);
  desc.wcid = wcid;
  desc.obj_type = obj_type;
  desc.value = value;
  desc.stack_size = stack;
  if (stack) {
    desc.max_stack_size = 1000;
  }
  return desc;
}

inline protocol::VendorProfile open_profile() {
  protocol::VendorProfile profile;
  profile.item_types = 0xFFFFFFFF;
  profile.min_value = -1;
  profile.max_value = -1;
  profile.buy_price = 0.5F;
  profile.sell_price = 1.5F;
  return profile;
}

struct CommerceWorld : InventoryWorld {
  RecordingRequests out;

  // The player with money (integer quality 20).
  Weenie& rich_player(std::int32_t money) {
    Weenie& p = player();
    Qualities q;
    q.ints = std::map<std::uint32_t, std::int32_t>{{20, money}};
    p.qualities = q;
    return *world.objects.weenie_mut(oid(kPlayer));
  }

  // A carried object made from a description.
  Weenie& carry(std::uint32_t id, const protocol::PublicWeenieDesc& desc,
                std::uint32_t container = kPlayer) {
    Weenie& w = add(id, desc.name);
    w.pwd = desc;
    return put(container, id);
  }

  Weenie& vendor() {
    Weenie& v = add(kVendor, "Grocer");
    v.pwd.bitfield = 0x200;
    v.pwd.use_radius = 3.0F;
    return v;
  }

  std::size_t open(std::vector<protocol::ItemProfile> items,
                   protocol::VendorProfile profile = open_profile(),
                   std::uint32_t vendor_id = kVendor, double now = 10.0) {
    return handle_vendor_info(world,
                              protocol::VendorInfo{oid(vendor_id), profile, std::move(items)}, out,
                              notices, ServerTime{now});
  }

  std::vector<Request> requests_sent() { return out.take(); }
};

// The player with 1000 in money at the grocer, whose stock a test opens when it needs it.
class AtTheVendor : public ::testing::Test {
 protected:
  void SetUp() override {
    w.rich_player(1000);
    w.vendor();
  }
  World& world() { return w.world; }
  CommerceWorld w;
};

inline protocol::ItemProfile stock_line(std::int32_t amount, std::uint32_t id,
                                        std::optional<protocol::PublicWeenieDesc> desc) {
  return protocol::ItemProfile{amount, oid(id), std::move(desc)};
}

}  // namespace
}  // namespace ostrel::client_model
