#pragma once

// Housing messages and records: buying, renting, abandoning and querying houses, guests,
// storage and allegiance permissions, hooks, the list of available houses and the house
// teleports; the server's house profile, house data, rent, status and transaction notices, the
// house access record and restriction updates.

#include <optional>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/public_description.hpp>
#include <ostrel/protocol/wire_position.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::protocol {

using primitives::ObjectId;

struct HousePayment {
  std::int32_t num = 0;
  std::int32_t paid = 0;
  std::uint32_t wcid = 0;
  std::string name;
  std::string plural_name;

  static Result<HousePayment> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HousePayment&) const = default;
};

struct HouseProfile {
  ObjectId id;
  ObjectId owner;
  std::uint32_t bitmask = 0;
  std::int32_t min_level = 0;
  std::int32_t max_level = 0;
  std::int32_t min_alleg_rank = 0;
  std::int32_t max_alleg_rank = 0;
  std::int32_t maintenance_free = 0;
  std::uint32_t house_type = 0;
  std::string name;
  std::vector<HousePayment> buy;
  std::vector<HousePayment> rent;

  static Result<HouseProfile> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseProfile&) const = default;
};

struct GuestInfo {
  std::int32_t item_storage_permission = 0;
  std::string char_name;

  static Result<GuestInfo> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const GuestInfo&) const = default;
};

struct Har {
  std::uint32_t version = 0;
  std::uint32_t bitmask = 0;
  ObjectId monarch_iid;
  PackedHash<std::uint32_t, GuestInfo> guest_table;
  std::optional<std::vector<std::uint32_t>> roommate_list;

  static Result<Har> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const Har&) const = default;
};

struct HouseBuyHouse {
  static constexpr std::uint32_t OPCODE = 0x021C;
  ObjectId slumlord;
  std::vector<ObjectId> items;

  static Result<HouseBuyHouse> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseBuyHouse&) const = default;
};

struct HouseProfileMessage {
  static constexpr std::uint32_t OPCODE = 0x021D;
  ObjectId covenant_crystal;
  HouseProfile profile;

  static Result<HouseProfileMessage> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseProfileMessage&) const = default;
};

struct HouseQueryHouse {
  static constexpr std::uint32_t OPCODE = 0x021E;

  static Result<HouseQueryHouse> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseQueryHouse&) const = default;
};

struct HouseAbandonHouse {
  static constexpr std::uint32_t OPCODE = 0x021F;

  static Result<HouseAbandonHouse> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseAbandonHouse&) const = default;
};

struct HouseRentHouse {
  static constexpr std::uint32_t OPCODE = 0x0221;
  ObjectId slumlord;
  std::vector<ObjectId> items;

  static Result<HouseRentHouse> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseRentHouse&) const = default;
};

struct HouseDataMessage {
  static constexpr std::uint32_t OPCODE = 0x0225;
  std::int32_t buy_time = 0;
  std::int32_t rent_time = 0;
  std::uint32_t house_type = 0;
  std::int32_t maintenance_free = 0;
  std::vector<HousePayment> buy;
  std::vector<HousePayment> rent;
  PositionWire position;

  static Result<HouseDataMessage> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseDataMessage&) const = default;
};

struct HouseHouseStatus {
  static constexpr std::uint32_t OPCODE = 0x0226;
  std::uint32_t notice_type = 0;

  static Result<HouseHouseStatus> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseHouseStatus&) const = default;
};

struct HouseUpdateRentTime {
  static constexpr std::uint32_t OPCODE = 0x0227;
  std::int32_t rent_time = 0;

  static Result<HouseUpdateRentTime> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseUpdateRentTime&) const = default;
};

struct HouseUpdateRentPayment {
  static constexpr std::uint32_t OPCODE = 0x0228;
  std::vector<HousePayment> payments;

  static Result<HouseUpdateRentPayment> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseUpdateRentPayment&) const = default;
};

struct HouseAddPermanentGuest {
  static constexpr std::uint32_t OPCODE = 0x0245;
  std::string name;

  static Result<HouseAddPermanentGuest> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseAddPermanentGuest&) const = default;
};

struct HouseRemovePermanentGuest {
  static constexpr std::uint32_t OPCODE = 0x0246;
  std::string name;

  static Result<HouseRemovePermanentGuest> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseRemovePermanentGuest&) const = default;
};

struct HouseSetOpenHouseStatus {
  static constexpr std::uint32_t OPCODE = 0x0247;
  std::int32_t open = 0;

  static Result<HouseSetOpenHouseStatus> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseSetOpenHouseStatus&) const = default;
};

struct HouseUpdateRestrictions {
  static constexpr std::uint32_t OPCODE = 0x0248;
  std::uint8_t sequence = 0;
  ObjectId sender;
  RestrictionDb restrictions;

  static Result<HouseUpdateRestrictions> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseUpdateRestrictions&) const = default;
};

struct HouseChangeStoragePermission {
  static constexpr std::uint32_t OPCODE = 0x0249;
  std::string name;
  std::int32_t has_permission = 0;

  static Result<HouseChangeStoragePermission> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseChangeStoragePermission&) const = default;
};

struct HouseBootSpecificHouseGuest {
  static constexpr std::uint32_t OPCODE = 0x024A;
  std::string name;

  static Result<HouseBootSpecificHouseGuest> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseBootSpecificHouseGuest&) const = default;
};

struct HouseRemoveAllStoragePermission {
  static constexpr std::uint32_t OPCODE = 0x024C;

  static Result<HouseRemoveAllStoragePermission> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseRemoveAllStoragePermission&) const = default;
};

struct HouseRequestFullGuestList {
  static constexpr std::uint32_t OPCODE = 0x024D;

  static Result<HouseRequestFullGuestList> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseRequestFullGuestList&) const = default;
};

struct HouseUpdateHar {
  static constexpr std::uint32_t OPCODE = 0x0257;
  Har har;

  static Result<HouseUpdateHar> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseUpdateHar&) const = default;
};

struct HouseQueryLord {
  static constexpr std::uint32_t OPCODE = 0x0258;
  ObjectId target;

  static Result<HouseQueryLord> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseQueryLord&) const = default;
};

struct HouseHouseTransaction {
  static constexpr std::uint32_t OPCODE = 0x0259;
  std::uint32_t notice_type = 0;

  static Result<HouseHouseTransaction> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseHouseTransaction&) const = default;
};

struct HouseAddAllStoragePermission {
  static constexpr std::uint32_t OPCODE = 0x025C;

  static Result<HouseAddAllStoragePermission> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseAddAllStoragePermission&) const = default;
};

struct HouseRemoveAllPermanentGuests {
  static constexpr std::uint32_t OPCODE = 0x025E;

  static Result<HouseRemoveAllPermanentGuests> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseRemoveAllPermanentGuests&) const = default;
};

struct HouseBootEveryone {
  static constexpr std::uint32_t OPCODE = 0x025F;

  static Result<HouseBootEveryone> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseBootEveryone&) const = default;
};

struct HouseTeleToHouse {
  static constexpr std::uint32_t OPCODE = 0x0262;

  static Result<HouseTeleToHouse> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseTeleToHouse&) const = default;
};

struct HouseSetHooksVisibility {
  static constexpr std::uint32_t OPCODE = 0x0266;
  std::int32_t visible = 0;

  static Result<HouseSetHooksVisibility> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseSetHooksVisibility&) const = default;
};

struct HouseModifyAllegianceGuestPermission {
  static constexpr std::uint32_t OPCODE = 0x0267;
  std::int32_t allow = 0;

  static Result<HouseModifyAllegianceGuestPermission> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseModifyAllegianceGuestPermission&) const = default;
};

struct HouseModifyAllegianceStoragePermission {
  static constexpr std::uint32_t OPCODE = 0x0268;
  std::int32_t allow = 0;

  static Result<HouseModifyAllegianceStoragePermission> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseModifyAllegianceStoragePermission&) const = default;
};

struct HouseListAvailableHouses {
  static constexpr std::uint32_t OPCODE = 0x0270;
  std::uint32_t house_type = 0;

  static Result<HouseListAvailableHouses> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseListAvailableHouses&) const = default;
};

struct HouseAvailableHouses {
  static constexpr std::uint32_t OPCODE = 0x0271;
  std::uint32_t house_type = 0;
  std::vector<std::uint32_t> landcells;
  std::int32_t num_houses = 0;

  static Result<HouseAvailableHouses> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseAvailableHouses&) const = default;
};

struct HouseTeleToMansion {
  static constexpr std::uint32_t OPCODE = 0x0278;

  static Result<HouseTeleToMansion> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const HouseTeleToMansion&) const = default;
};

void write_form(std::string& out, const HousePayment& value);
void write_form(std::string& out, const HouseProfile& value);
void write_form(std::string& out, const GuestInfo& value);
void write_form(std::string& out, const Har& value);
void write_form(std::string& out, const HouseBuyHouse& value);
void write_form(std::string& out, const HouseProfileMessage& value);
void write_form(std::string& out, const HouseQueryHouse& value);
void write_form(std::string& out, const HouseAbandonHouse& value);
void write_form(std::string& out, const HouseRentHouse& value);
void write_form(std::string& out, const HouseDataMessage& value);
void write_form(std::string& out, const HouseHouseStatus& value);
void write_form(std::string& out, const HouseUpdateRentTime& value);
void write_form(std::string& out, const HouseUpdateRentPayment& value);
void write_form(std::string& out, const HouseAddPermanentGuest& value);
void write_form(std::string& out, const HouseRemovePermanentGuest& value);
void write_form(std::string& out, const HouseSetOpenHouseStatus& value);
void write_form(std::string& out, const HouseUpdateRestrictions& value);
void write_form(std::string& out, const HouseChangeStoragePermission& value);
void write_form(std::string& out, const HouseBootSpecificHouseGuest& value);
void write_form(std::string& out, const HouseRemoveAllStoragePermission& value);
void write_form(std::string& out, const HouseRequestFullGuestList& value);
void write_form(std::string& out, const HouseUpdateHar& value);
void write_form(std::string& out, const HouseQueryLord& value);
void write_form(std::string& out, const HouseHouseTransaction& value);
void write_form(std::string& out, const HouseAddAllStoragePermission& value);
void write_form(std::string& out, const HouseRemoveAllPermanentGuests& value);
void write_form(std::string& out, const HouseBootEveryone& value);
void write_form(std::string& out, const HouseTeleToHouse& value);
void write_form(std::string& out, const HouseSetHooksVisibility& value);
void write_form(std::string& out, const HouseModifyAllegianceGuestPermission& value);
void write_form(std::string& out, const HouseModifyAllegianceStoragePermission& value);
void write_form(std::string& out, const HouseListAvailableHouses& value);
void write_form(std::string& out, const HouseAvailableHouses& value);
void write_form(std::string& out, const HouseTeleToMansion& value);

}  // namespace ostrel::protocol
