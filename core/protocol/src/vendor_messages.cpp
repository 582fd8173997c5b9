#include <ostrel/primitives/try.hpp>
#include <ostrel/protocol/vendor_messages.hpp>

#include "message_fields.hpp"

namespace ostrel::protocol {

using primitives::RecordForm;

Result<VendorProfile> VendorProfile::read(Reader& reader) {
  return fields::read_as<VendorProfile>(reader, [](VendorProfile& m) {
    return std::tie(m.item_types, m.min_value, m.max_value, m.magic, m.buy_price, m.sell_price,
                    m.trade_id, m.trade_num, m.trade_name);
  });
}
Result<void> VendorProfile::write(Writer& writer) const {
  return fields::put_all(writer, item_types, min_value, max_value, magic, buy_price, sell_price,
                         trade_id, trade_num, trade_name);
}

Result<VendorBuy> VendorBuy::read(Reader& reader) {
  return fields::read_as<VendorBuy>(
      reader, [](VendorBuy& m) { return std::tie(m.vendor_id, m.items, m.alternate_currency_id); });
}
Result<void> VendorBuy::write(Writer& writer) const {
  return fields::put_all(writer, vendor_id, items, alternate_currency_id);
}

Result<VendorSell> VendorSell::read(Reader& reader) {
  return fields::read_as<VendorSell>(reader,
                                     [](VendorSell& m) { return std::tie(m.vendor_id, m.items); });
}
Result<void> VendorSell::write(Writer& writer) const {
  return fields::put_all(writer, vendor_id, items);
}

Result<VendorInfo> VendorInfo::read(Reader& reader) {
  return fields::read_as<VendorInfo>(
      reader, [](VendorInfo& m) { return std::tie(m.merchant_id, m.profile, m.items); });
}
Result<void> VendorInfo::write(Writer& writer) const {
  return fields::put_all(writer, merchant_id, profile, items);
}

void write_form(std::string& out, const VendorProfile& v) {
  RecordForm(out, "VendorProfile")
      .field("item_types", v.item_types)
      .field("min_value", v.min_value)
      .field("max_value", v.max_value)
      .field("magic", v.magic)
      .field("buy_price", v.buy_price)
      .field("sell_price", v.sell_price)
      .field("trade_id", v.trade_id)
      .field("trade_num", v.trade_num)
      .field("trade_name", v.trade_name)
      .end();
}

void write_form(std::string& out, const ItemProfile& v) {
  RecordForm(out, "ItemProfile")
      .field("amount", v.amount)
      .field("iid", v.iid)
      .field("pwd", v.pwd)
      .end();
}

void write_form(std::string& out, const VendorBuy& v) {
  RecordForm(out, "VendorBuy")
      .field("vendor_id", v.vendor_id)
      .field("items", v.items)
      .field("alternate_currency_id", v.alternate_currency_id)
      .end();
}

void write_form(std::string& out, const VendorSell& v) {
  RecordForm(out, "VendorSell").field("vendor_id", v.vendor_id).field("items", v.items).end();
}

void write_form(std::string& out, const VendorInfo& v) {
  RecordForm(out, "VendorInfo")
      .field("merchant_id", v.merchant_id)
      .field("profile", v.profile)
      .field("items", v.items)
      .end();
}

namespace {

// The amount word: a 24-bit signed count below a flag byte, 0xFF when a description follows.
constexpr std::uint32_t kAmountMask = 0x00FFFFFF;
constexpr std::uint32_t kDescriptionFlag = 0xFF000000;
constexpr std::int32_t kAmountMin = -0x800000;
constexpr std::int32_t kAmountMax = 0x7FFFFF;

}  // namespace

Result<ItemProfile> ItemProfile::read(Reader& reader) {
  ItemProfile m;
  std::uint32_t word = 0;
  OSTREL_TRY_VOID(fields::get_all(reader, word, m.iid));
  const std::uint32_t low = word & kAmountMask;
  m.amount = static_cast<std::int32_t>((low & 0x800000) != 0 ? low | 0xFF000000 : low);
  if ((word >> 24) == 0xFF) {
    auto pwd = OSTREL_TRY(PublicWeenieDesc::read(reader));
    m.pwd = std::move(pwd);
  }
  return m;
}
Result<void> ItemProfile::write(Writer& writer) const {
  if (amount < kAmountMin || amount > kAmountMax) {
    return std::unexpected(
        MessageError::unencodable("item-profile amount", "the amount is a 24-bit signed value"));
  }
  const std::uint32_t low = static_cast<std::uint32_t>(amount) & kAmountMask;
  writer.u32(pwd ? low | kDescriptionFlag : low);
  writer.u32(iid.value);
  if (pwd) {
    return pwd->write(writer);
  }
  return {};
}

}  // namespace ostrel::protocol
