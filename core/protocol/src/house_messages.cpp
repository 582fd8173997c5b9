#include <ostrel/primitives/try.hpp>
#include <ostrel/protocol/house_messages.hpp>

#include "message_fields.hpp"

namespace ostrel::protocol {

using primitives::RecordForm;

Result<HousePayment> HousePayment::read(Reader& reader) {
  return fields::read_as<HousePayment>(reader, [](HousePayment& m) {
    return std::tie(m.num, m.paid, m.wcid, m.name, m.plural_name);
  });
}
Result<void> HousePayment::write(Writer& writer) const {
  return fields::put_all(writer, num, paid, wcid, name, plural_name);
}

Result<HouseProfile> HouseProfile::read(Reader& reader) {
  return fields::read_as<HouseProfile>(reader, [](HouseProfile& m) {
    return std::tie(m.id, m.owner, m.bitmask, m.min_level, m.max_level, m.min_alleg_rank,
                    m.max_alleg_rank, m.maintenance_free, m.house_type, m.name, m.buy, m.rent);
  });
}
Result<void> HouseProfile::write(Writer& writer) const {
  return fields::put_all(writer, id, owner, bitmask, min_level, max_level, min_alleg_rank,
                         max_alleg_rank, maintenance_free, house_type, name, buy, rent);
}

Result<GuestInfo> GuestInfo::read(Reader& reader) {
  return fields::read_as<GuestInfo>(
      reader, [](GuestInfo& m) { return std::tie(m.item_storage_permission, m.char_name); });
}
Result<void> GuestInfo::write(Writer& writer) const {
  return fields::put_all(writer, item_storage_permission, char_name);
}

Result<HouseBuyHouse> HouseBuyHouse::read(Reader& reader) {
  return fields::read_as<HouseBuyHouse>(
      reader, [](HouseBuyHouse& m) { return std::tie(m.slumlord, m.items); });
}
Result<void> HouseBuyHouse::write(Writer& writer) const {
  return fields::put_all(writer, slumlord, items);
}

Result<HouseProfileMessage> HouseProfileMessage::read(Reader& reader) {
  return fields::read_as<HouseProfileMessage>(
      reader, [](HouseProfileMessage& m) { return std::tie(m.covenant_crystal, m.profile); });
}
Result<void> HouseProfileMessage::write(Writer& writer) const {
  return fields::put_all(writer, covenant_crystal, profile);
}

OSTREL_FIELDLESS_RECORD(HouseQueryHouse)

OSTREL_FIELDLESS_RECORD(HouseAbandonHouse)

Result<HouseRentHouse> HouseRentHouse::read(Reader& reader) {
  return fields::read_as<HouseRentHouse>(
      reader, [](HouseRentHouse& m) { return std::tie(m.slumlord, m.items); });
}
Result<void> HouseRentHouse::write(Writer& writer) const {
  return fields::put_all(writer, slumlord, items);
}

Result<HouseDataMessage> HouseDataMessage::read(Reader& reader) {
  return fields::read_as<HouseDataMessage>(reader, [](HouseDataMessage& m) {
    return std::tie(m.buy_time, m.rent_time, m.house_type, m.maintenance_free, m.buy, m.rent,
                    m.position);
  });
}
Result<void> HouseDataMessage::write(Writer& writer) const {
  return fields::put_all(writer, buy_time, rent_time, house_type, maintenance_free, buy, rent,
                         position);
}

Result<HouseHouseStatus> HouseHouseStatus::read(Reader& reader) {
  return fields::read_as<HouseHouseStatus>(
      reader, [](HouseHouseStatus& m) { return std::tie(m.notice_type); });
}
Result<void> HouseHouseStatus::write(Writer& writer) const {
  return fields::put_all(writer, notice_type);
}

Result<HouseUpdateRentTime> HouseUpdateRentTime::read(Reader& reader) {
  return fields::read_as<HouseUpdateRentTime>(
      reader, [](HouseUpdateRentTime& m) { return std::tie(m.rent_time); });
}
Result<void> HouseUpdateRentTime::write(Writer& writer) const {
  return fields::put_all(writer, rent_time);
}

Result<HouseUpdateRentPayment> HouseUpdateRentPayment::read(Reader& reader) {
  return fields::read_as<HouseUpdateRentPayment>(
      reader, [](HouseUpdateRentPayment& m) { return std::tie(m.payments); });
}
Result<void> HouseUpdateRentPayment::write(Writer& writer) const {
  return fields::put_all(writer, payments);
}

Result<HouseAddPermanentGuest> HouseAddPermanentGuest::read(Reader& reader) {
  return fields::read_as<HouseAddPermanentGuest>(
      reader, [](HouseAddPermanentGuest& m) { return std::tie(m.name); });
}
Result<void> HouseAddPermanentGuest::write(Writer& writer) const {
  return fields::put_all(writer, name);
}

Result<HouseRemovePermanentGuest> HouseRemovePermanentGuest::read(Reader& reader) {
  return fields::read_as<HouseRemovePermanentGuest>(
      reader, [](HouseRemovePermanentGuest& m) { return std::tie(m.name); });
}
Result<void> HouseRemovePermanentGuest::write(Writer& writer) const {
  return fields::put_all(writer, name);
}

Result<HouseSetOpenHouseStatus> HouseSetOpenHouseStatus::read(Reader& reader) {
  return fields::read_as<HouseSetOpenHouseStatus>(
      reader, [](HouseSetOpenHouseStatus& m) { return std::tie(m.open); });
}
Result<void> HouseSetOpenHouseStatus::write(Writer& writer) const {
  return fields::put_all(writer, open);
}

Result<HouseUpdateRestrictions> HouseUpdateRestrictions::read(Reader& reader) {
  return fields::read_as<HouseUpdateRestrictions>(reader, [](HouseUpdateRestrictions& m) {
    return std::tie(m.sequence, m.sender, m.restrictions);
  });
}
Result<void> HouseUpdateRestrictions::write(Writer& writer) const {
  return fields::put_all(writer, sequence, sender, restrictions);
}

Result<HouseChangeStoragePermission> HouseChangeStoragePermission::read(Reader& reader) {
  return fields::read_as<HouseChangeStoragePermission>(
      reader, [](HouseChangeStoragePermission& m) { return std::tie(m.name, m.has_permission); });
}
Result<void> HouseChangeStoragePermission::write(Writer& writer) const {
  return fields::put_all(writer, name, has_permission);
}

Result<HouseBootSpecificHouseGuest> HouseBootSpecificHouseGuest::read(Reader& reader) {
  return fields::read_as<HouseBootSpecificHouseGuest>(
      reader, [](HouseBootSpecificHouseGuest& m) { return std::tie(m.name); });
}
Result<void> HouseBootSpecificHouseGuest::write(Writer& writer) const {
  return fields::put_all(writer, name);
}

OSTREL_FIELDLESS_RECORD(HouseRemoveAllStoragePermission)

OSTREL_FIELDLESS_RECORD(HouseRequestFullGuestList)

Result<HouseUpdateHar> HouseUpdateHar::read(Reader& reader) {
  return fields::read_as<HouseUpdateHar>(reader, [](HouseUpdateHar& m) { return std::tie(m.har); });
}
Result<void> HouseUpdateHar::write(Writer& writer) const {
  return fields::put_all(writer, har);
}

Result<HouseQueryLord> HouseQueryLord::read(Reader& reader) {
  return fields::read_as<HouseQueryLord>(reader,
                                         [](HouseQueryLord& m) { return std::tie(m.target); });
}
Result<void> HouseQueryLord::write(Writer& writer) const {
  return fields::put_all(writer, target);
}

Result<HouseHouseTransaction> HouseHouseTransaction::read(Reader& reader) {
  return fields::read_as<HouseHouseTransaction>(
      reader, [](HouseHouseTransaction& m) { return std::tie(m.notice_type); });
}
Result<void> HouseHouseTransaction::write(Writer& writer) const {
  return fields::put_all(writer, notice_type);
}

OSTREL_FIELDLESS_RECORD(HouseAddAllStoragePermission)

OSTREL_FIELDLESS_RECORD(HouseRemoveAllPermanentGuests)

OSTREL_FIELDLESS_RECORD(HouseBootEveryone)

OSTREL_FIELDLESS_RECORD(HouseTeleToHouse)

Result<HouseSetHooksVisibility> HouseSetHooksVisibility::read(Reader& reader) {
  return fields::read_as<HouseSetHooksVisibility>(
      reader, [](HouseSetHooksVisibility& m) { return std::tie(m.visible); });
}
Result<void> HouseSetHooksVisibility::write(Writer& writer) const {
  return fields::put_all(writer, visible);
}

Result<HouseModifyAllegianceGuestPermission> HouseModifyAllegianceGuestPermission::read(
    Reader& reader) {
  return fields::read_as<HouseModifyAllegianceGuestPermission>(
      reader, [](HouseModifyAllegianceGuestPermission& m) { return std::tie(m.allow); });
}
Result<void> HouseModifyAllegianceGuestPermission::write(Writer& writer) const {
  return fields::put_all(writer, allow);
}

Result<HouseModifyAllegianceStoragePermission> HouseModifyAllegianceStoragePermission::read(
    Reader& reader) {
  return fields::read_as<HouseModifyAllegianceStoragePermission>(
      reader, [](HouseModifyAllegianceStoragePermission& m) { return std::tie(m.allow); });
}
Result<void> HouseModifyAllegianceStoragePermission::write(Writer& writer) const {
  return fields::put_all(writer, allow);
}

Result<HouseListAvailableHouses> HouseListAvailableHouses::read(Reader& reader) {
  return fields::read_as<HouseListAvailableHouses>(
      reader, [](HouseListAvailableHouses& m) { return std::tie(m.house_type); });
}
Result<void> HouseListAvailableHouses::write(Writer& writer) const {
  return fields::put_all(writer, house_type);
}

Result<HouseAvailableHouses> HouseAvailableHouses::read(Reader& reader) {
  return fields::read_as<HouseAvailableHouses>(reader, [](HouseAvailableHouses& m) {
    return std::tie(m.house_type, m.landcells, m.num_houses);
  });
}
Result<void> HouseAvailableHouses::write(Writer& writer) const {
  return fields::put_all(writer, house_type, landcells, num_houses);
}

OSTREL_FIELDLESS_RECORD(HouseTeleToMansion)

void write_form(std::string& out, const HousePayment& v) {
  RecordForm(out, "HousePayment")
      .field("num", v.num)
      .field("paid", v.paid)
      .field("wcid", v.wcid)
      .field("name", v.name)
      .field("plural_name", v.plural_name)
      .end();
}

void write_form(std::string& out, const HouseProfile& v) {
  RecordForm(out, "HouseProfile")
      .field("id", v.id)
      .field("owner", v.owner)
      .field("bitmask", v.bitmask)
      .field("min_level", v.min_level)
      .field("max_level", v.max_level)
      .field("min_alleg_rank", v.min_alleg_rank)
      .field("max_alleg_rank", v.max_alleg_rank)
      .field("maintenance_free", v.maintenance_free)
      .field("house_type", v.house_type)
      .field("name", v.name)
      .field("buy", v.buy)
      .field("rent", v.rent)
      .end();
}

void write_form(std::string& out, const GuestInfo& v) {
  RecordForm(out, "GuestInfo")
      .field("item_storage_permission", v.item_storage_permission)
      .field("char_name", v.char_name)
      .end();
}

void write_form(std::string& out, const Har& v) {
  RecordForm(out, "Har")
      .field("version", v.version)
      .field("bitmask", v.bitmask)
      .field("monarch_iid", v.monarch_iid)
      .field("guest_table", v.guest_table)
      .field("roommate_list", v.roommate_list)
      .end();
}

void write_form(std::string& out, const HouseBuyHouse& v) {
  RecordForm(out, "HouseBuyHouse").field("slumlord", v.slumlord).field("items", v.items).end();
}

void write_form(std::string& out, const HouseProfileMessage& v) {
  RecordForm(out, "HouseProfileMessage")
      .field("covenant_crystal", v.covenant_crystal)
      .field("profile", v.profile)
      .end();
}

void write_form(std::string& out, const HouseRentHouse& v) {
  RecordForm(out, "HouseRentHouse").field("slumlord", v.slumlord).field("items", v.items).end();
}

void write_form(std::string& out, const HouseDataMessage& v) {
  RecordForm(out, "HouseDataMessage")
      .field("buy_time", v.buy_time)
      .field("rent_time", v.rent_time)
      .field("house_type", v.house_type)
      .field("maintenance_free", v.maintenance_free)
      .field("buy", v.buy)
      .field("rent", v.rent)
      .field("position", v.position)
      .end();
}

void write_form(std::string& out, const HouseHouseStatus& v) {
  RecordForm(out, "HouseHouseStatus").field("notice_type", v.notice_type).end();
}

void write_form(std::string& out, const HouseUpdateRentTime& v) {
  RecordForm(out, "HouseUpdateRentTime").field("rent_time", v.rent_time).end();
}

void write_form(std::string& out, const HouseUpdateRentPayment& v) {
  RecordForm(out, "HouseUpdateRentPayment").field("payments", v.payments).end();
}

void write_form(std::string& out, const HouseAddPermanentGuest& v) {
  RecordForm(out, "HouseAddPermanentGuest").field("name", v.name).end();
}

void write_form(std::string& out, const HouseRemovePermanentGuest& v) {
  RecordForm(out, "HouseRemovePermanentGuest").field("name", v.name).end();
}

void write_form(std::string& out, const HouseSetOpenHouseStatus& v) {
  RecordForm(out, "HouseSetOpenHouseStatus").field("open", v.open).end();
}

void write_form(std::string& out, const HouseUpdateRestrictions& v) {
  RecordForm(out, "HouseUpdateRestrictions")
      .field("sequence", v.sequence)
      .field("sender", v.sender)
      .field("restrictions", v.restrictions)
      .end();
}

void write_form(std::string& out, const HouseChangeStoragePermission& v) {
  RecordForm(out, "HouseChangeStoragePermission")
      .field("name", v.name)
      .field("has_permission", v.has_permission)
      .end();
}

void write_form(std::string& out, const HouseBootSpecificHouseGuest& v) {
  RecordForm(out, "HouseBootSpecificHouseGuest").field("name", v.name).end();
}

void write_form(std::string& out, const HouseUpdateHar& v) {
  primitives::write_wrapped(out, "HouseUpdateHar", v.har);
}

void write_form(std::string& out, const HouseQueryLord& v) {
  RecordForm(out, "HouseQueryLord").field("target", v.target).end();
}

void write_form(std::string& out, const HouseHouseTransaction& v) {
  RecordForm(out, "HouseHouseTransaction").field("notice_type", v.notice_type).end();
}

void write_form(std::string& out, const HouseSetHooksVisibility& v) {
  RecordForm(out, "HouseSetHooksVisibility").field("visible", v.visible).end();
}

void write_form(std::string& out, const HouseModifyAllegianceGuestPermission& v) {
  RecordForm(out, "HouseModifyAllegianceGuestPermission").field("allow", v.allow).end();
}

void write_form(std::string& out, const HouseModifyAllegianceStoragePermission& v) {
  RecordForm(out, "HouseModifyAllegianceStoragePermission").field("allow", v.allow).end();
}

void write_form(std::string& out, const HouseListAvailableHouses& v) {
  RecordForm(out, "HouseListAvailableHouses").field("house_type", v.house_type).end();
}

void write_form(std::string& out, const HouseAvailableHouses& v) {
  RecordForm(out, "HouseAvailableHouses")
      .field("house_type", v.house_type)
      .field("landcells", v.landcells)
      .field("num_houses", v.num_houses)
      .end();
}

namespace {

// Below this first word the record is the old short form: the word is only an on/off mask.
constexpr std::uint32_t kHarFullForm = 0x10000;
// From this version on the record carries its roommates.
constexpr std::uint32_t kHarRoommates = 0x10000002;

Result<PackedHash<std::uint32_t, GuestInfo>> read_guests(Reader& reader) {
  return reader.packed_hash<std::uint32_t>([](Reader& r) { return GuestInfo::read(r); });
}

}  // namespace

Result<Har> Har::read(Reader& reader) {
  Har har;
  std::uint32_t first = 0;
  OSTREL_TRY_VOID(fields::get(reader, first));
  if (first < kHarFullForm) {
    har.bitmask = first != 0 ? 1 : 0;
    auto guests = OSTREL_TRY(read_guests(reader));
    har.guest_table = std::move(guests);
    return har;
  }
  har.version = first;
  OSTREL_TRY_VOID(fields::get_all(reader, har.bitmask, har.monarch_iid));
  auto guests = OSTREL_TRY(read_guests(reader));
  har.guest_table = std::move(guests);
  if (har.version >= kHarRoommates) {
    std::vector<std::uint32_t> roommates;
    OSTREL_TRY_VOID(fields::get(reader, roommates));
    har.roommate_list = std::move(roommates);
  }
  OSTREL_TRY_VOID(reader.align4());
  return har;
}

// The short form (version 0) writes its mask as the first word; the full form writes the
// version and the fields it carries, then pads to a word.
Result<void> Har::write(Writer& writer) const {
  auto guest = [](Writer& w, const GuestInfo& info) { return info.write(w); };
  if (version < kHarFullForm) {
    writer.u32(bitmask != 0 ? 1 : 0);
    return writer.packed_hash(guest_table, guest);
  }
  OSTREL_TRY_VOID(fields::put_all(writer, version, bitmask, monarch_iid));
  OSTREL_TRY_VOID(writer.packed_hash(guest_table, guest));
  if (roommate_list) {
    OSTREL_TRY_VOID(fields::put(writer, *roommate_list));
  }
  writer.align4();
  return {};
}

}  // namespace ostrel::protocol
