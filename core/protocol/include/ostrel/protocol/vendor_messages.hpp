#pragma once

// Vendor messages and profiles: the server describes a vendor and its stock, the client buys
// or sells a basket. A basket or stock line packs a 24-bit signed amount with a flag byte that
// says whether the item's public description follows.

#include <optional>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/public_description.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::protocol {

using primitives::ObjectId;

struct VendorProfile {
  std::uint32_t item_types = 0;
  std::int32_t min_value = 0;
  std::int32_t max_value = 0;
  std::int32_t magic = 0;
  float buy_price = 0;
  float sell_price = 0;
  std::uint32_t trade_id = 0;
  std::int32_t trade_num = 0;
  std::string trade_name;

  static Result<VendorProfile> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const VendorProfile&) const = default;
};

struct ItemProfile {
  std::int32_t amount = 0;
  ObjectId iid;
  std::optional<PublicWeenieDesc> pwd;

  static Result<ItemProfile> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ItemProfile&) const = default;
};

struct VendorBuy {
  static constexpr std::uint32_t OPCODE = 0x005F;
  ObjectId vendor_id;
  std::vector<ItemProfile> items;
  std::uint32_t alternate_currency_id = 0;

  static Result<VendorBuy> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const VendorBuy&) const = default;
};

struct VendorSell {
  static constexpr std::uint32_t OPCODE = 0x0060;
  ObjectId vendor_id;
  std::vector<ItemProfile> items;

  static Result<VendorSell> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const VendorSell&) const = default;
};

struct VendorInfo {
  static constexpr std::uint32_t OPCODE = 0x0062;
  ObjectId merchant_id;
  VendorProfile profile;
  std::vector<ItemProfile> items;

  static Result<VendorInfo> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const VendorInfo&) const = default;
};

void write_form(std::string& out, const VendorProfile& value);
void write_form(std::string& out, const ItemProfile& value);
void write_form(std::string& out, const VendorBuy& value);
void write_form(std::string& out, const VendorSell& value);
void write_form(std::string& out, const VendorInfo& value);

}  // namespace ostrel::protocol
