#include <ostrel/protocol/fellowship_messages.hpp>

#include <ostrel/primitives/cp1252.hpp>

#include "message_fields.hpp"

namespace ostrel::protocol {

using primitives::RecordForm;

Result<FellowshipLock> FellowshipLock::read(Reader& reader) {
  return fields::read_as<FellowshipLock>(reader, [](FellowshipLock& m) {
    return std::tie(m.unknown_1, m.age, m.timestamp, m.sequence);
  });
}
Result<void> FellowshipLock::write(Writer& writer) const {
  return fields::put_all(writer, unknown_1, age, timestamp, sequence);
}

Result<ContractTracker> ContractTracker::read(Reader& reader) {
  return fields::read_as<ContractTracker>(reader, [](ContractTracker& m) {
    return std::tie(m.version, m.contract_id, m.contract_stage, m.time_when_done,
                    m.time_when_repeats);
  });
}
Result<void> ContractTracker::write(Writer& writer) const {
  return fields::put_all(writer, version, contract_id, contract_stage, time_when_done,
                         time_when_repeats);
}

Result<FellowshipCreate> FellowshipCreate::read(Reader& reader) {
  return fields::read_as<FellowshipCreate>(
      reader, [](FellowshipCreate& m) { return std::tie(m.name, m.share_xp); });
}
Result<void> FellowshipCreate::write(Writer& writer) const {
  return fields::put_all(writer, name, share_xp);
}

Result<FellowshipQuitRequest> FellowshipQuitRequest::read(Reader& reader) {
  return fields::read_as<FellowshipQuitRequest>(
      reader, [](FellowshipQuitRequest& m) { return std::tie(m.disband); });
}
Result<void> FellowshipQuitRequest::write(Writer& writer) const {
  return fields::put_all(writer, disband);
}

Result<FellowshipQuitNotice> FellowshipQuitNotice::read(Reader& reader) {
  return fields::read_as<FellowshipQuitNotice>(
      reader, [](FellowshipQuitNotice& m) { return std::tie(m.member); });
}
Result<void> FellowshipQuitNotice::write(Writer& writer) const {
  return fields::put_all(writer, member);
}

Result<FellowshipDismiss> FellowshipDismiss::read(Reader& reader) {
  return fields::read_as<FellowshipDismiss>(
      reader, [](FellowshipDismiss& m) { return std::tie(m.target); });
}
Result<void> FellowshipDismiss::write(Writer& writer) const {
  return fields::put_all(writer, target);
}

Result<FellowshipRecruit> FellowshipRecruit::read(Reader& reader) {
  return fields::read_as<FellowshipRecruit>(
      reader, [](FellowshipRecruit& m) { return std::tie(m.target); });
}
Result<void> FellowshipRecruit::write(Writer& writer) const {
  return fields::put_all(writer, target);
}

Result<FellowshipUpdateRequest> FellowshipUpdateRequest::read(Reader& reader) {
  return fields::read_as<FellowshipUpdateRequest>(
      reader, [](FellowshipUpdateRequest& m) { return std::tie(m.on); });
}
Result<void> FellowshipUpdateRequest::write(Writer& writer) const {
  return fields::put_all(writer, on);
}

Result<FellowshipAssignNewLeader> FellowshipAssignNewLeader::read(Reader& reader) {
  return fields::read_as<FellowshipAssignNewLeader>(
      reader, [](FellowshipAssignNewLeader& m) { return std::tie(m.target); });
}
Result<void> FellowshipAssignNewLeader::write(Writer& writer) const {
  return fields::put_all(writer, target);
}

Result<FellowshipChangeFellowOpenness> FellowshipChangeFellowOpenness::read(Reader& reader) {
  return fields::read_as<FellowshipChangeFellowOpenness>(
      reader, [](FellowshipChangeFellowOpenness& m) { return std::tie(m.open); });
}
Result<void> FellowshipChangeFellowOpenness::write(Writer& writer) const {
  return fields::put_all(writer, open);
}

Result<FellowshipFullUpdate> FellowshipFullUpdate::read(Reader& reader) {
  return fields::read_as<FellowshipFullUpdate>(
      reader, [](FellowshipFullUpdate& m) { return std::tie(m.fellowship); });
}
Result<void> FellowshipFullUpdate::write(Writer& writer) const {
  return fields::put_all(writer, fellowship);
}

OSTREL_FIELDLESS_RECORD(FellowshipDisband)

Result<FellowshipUpdateFellow> FellowshipUpdateFellow::read(Reader& reader) {
  return fields::read_as<FellowshipUpdateFellow>(reader, [](FellowshipUpdateFellow& m) {
    return std::tie(m.fellow_id, m.fellow, m.update_type);
  });
}
Result<void> FellowshipUpdateFellow::write(Writer& writer) const {
  return fields::put_all(writer, fellow_id, fellow, update_type);
}

OSTREL_FIELDLESS_RECORD(FellowshipFellowUpdateDone)

OSTREL_FIELDLESS_RECORD(FellowshipFellowStatsDone)

Result<SocialSendClientContractTracker> SocialSendClientContractTracker::read(Reader& reader) {
  return fields::read_as<SocialSendClientContractTracker>(
      reader, [](SocialSendClientContractTracker& m) {
        return std::tie(m.tracker, m.delete_contract, m.set_as_display_contract);
      });
}
Result<void> SocialSendClientContractTracker::write(Writer& writer) const {
  return fields::put_all(writer, tracker, delete_contract, set_as_display_contract);
}

Result<SocialAbandonContract> SocialAbandonContract::read(Reader& reader) {
  return fields::read_as<SocialAbandonContract>(
      reader, [](SocialAbandonContract& m) { return std::tie(m.contract_id); });
}
Result<void> SocialAbandonContract::write(Writer& writer) const {
  return fields::put_all(writer, contract_id);
}

void write_form(std::string& out, const Fellow& v) {
  RecordForm(out, "Fellow")
      .field("name", v.name)
      .field("level", v.level)
      .field("cp_cache", v.cp_cache)
      .field("lum_cache", v.lum_cache)
      .field("share_loot", v.share_loot)
      .field("max_health", v.max_health)
      .field("max_stamina", v.max_stamina)
      .field("max_mana", v.max_mana)
      .field("current_health", v.current_health)
      .field("current_stamina", v.current_stamina)
      .field("current_mana", v.current_mana)
      .end();
}

void write_form(std::string& out, const FellowshipLock& v) {
  RecordForm(out, "FellowshipLock")
      .field("unknown_1", v.unknown_1)
      .field("age", v.age)
      .field("timestamp", v.timestamp)
      .field("sequence", v.sequence)
      .end();
}

void write_form(std::string& out, const FellowshipLocks& v) {
  primitives::write_wrapped(out, "FellowshipLocks", v.table);
}

void write_form(std::string& out, const Fellowship& v) {
  RecordForm(out, "Fellowship")
      .field("members", v.members)
      .field("name", v.name)
      .field("leader", v.leader)
      .field("share_xp", v.share_xp)
      .field("even_xp_split", v.even_xp_split)
      .field("open_fellow", v.open_fellow)
      .field("locked", v.locked)
      .field("fellows_departed", v.fellows_departed)
      .field("locks", v.locks)
      .end();
}

void write_form(std::string& out, const ContractTracker& v) {
  RecordForm(out, "ContractTracker")
      .field("version", v.version)
      .field("contract_id", v.contract_id)
      .field("contract_stage", v.contract_stage)
      .field("time_when_done", v.time_when_done)
      .field("time_when_repeats", v.time_when_repeats)
      .end();
}

void write_form(std::string& out, const FellowshipCreate& v) {
  RecordForm(out, "FellowshipCreate").field("name", v.name).field("share_xp", v.share_xp).end();
}

void write_form(std::string& out, const FellowshipQuitRequest& v) {
  RecordForm(out, "FellowshipQuitRequest").field("disband", v.disband).end();
}

void write_form(std::string& out, const FellowshipQuitNotice& v) {
  RecordForm(out, "FellowshipQuitNotice").field("member", v.member).end();
}

void write_form(std::string& out, const FellowshipDismiss& v) {
  RecordForm(out, "FellowshipDismiss").field("target", v.target).end();
}

void write_form(std::string& out, const FellowshipRecruit& v) {
  RecordForm(out, "FellowshipRecruit").field("target", v.target).end();
}

void write_form(std::string& out, const FellowshipUpdateRequest& v) {
  RecordForm(out, "FellowshipUpdateRequest").field("on", v.on).end();
}

void write_form(std::string& out, const FellowshipAssignNewLeader& v) {
  RecordForm(out, "FellowshipAssignNewLeader").field("target", v.target).end();
}

void write_form(std::string& out, const FellowshipChangeFellowOpenness& v) {
  RecordForm(out, "FellowshipChangeFellowOpenness").field("open", v.open).end();
}

void write_form(std::string& out, const FellowshipFullUpdate& v) {
  primitives::write_wrapped(out, "FellowshipFullUpdate", v.fellowship);
}

void write_form(std::string& out, const FellowshipUpdateFellow& v) {
  RecordForm(out, "FellowshipUpdateFellow")
      .field("fellow_id", v.fellow_id)
      .field("fellow", v.fellow)
      .field("update_type", v.update_type)
      .end();
}

void write_form(std::string& out, const SocialSendClientContractTrackerTable& v) {
  primitives::write_wrapped(out, "SocialSendClientContractTrackerTable", v.table);
}

void write_form(std::string& out, const SocialSendClientContractTracker& v) {
  RecordForm(out, "SocialSendClientContractTracker")
      .field("tracker", v.tracker)
      .field("delete_contract", v.delete_contract)
      .field("set_as_display_contract", v.set_as_display_contract)
      .end();
}

void write_form(std::string& out, const SocialAbandonContract& v) {
  RecordForm(out, "SocialAbandonContract").field("contract_id", v.contract_id).end();
}

// A member travels with its numbers first and its name last.
Result<Fellow> Fellow::read(Reader& reader) {
  return fields::read_as<Fellow>(reader, [](Fellow& m) {
    return std::tie(m.cp_cache, m.lum_cache, m.level, m.max_health, m.max_stamina, m.max_mana,
                    m.current_health, m.current_stamina, m.current_mana, m.share_loot, m.name);
  });
}
Result<void> Fellow::write(Writer& writer) const {
  return fields::put_all(writer, cp_cache, lum_cache, level, max_health, max_stamina, max_mana,
                         current_health, current_stamina, current_mana, share_loot, name);
}

std::uint32_t fellowship_key_hash(std::string_view key) {
  std::uint32_t h = 0;
  for (std::uint8_t byte : primitives::cp1252::encode_lossy(key)) {
    // The game's hash takes each byte as a signed char.
    const auto signed_byte = static_cast<std::int32_t>(static_cast<std::int8_t>(byte));
    h = h * 16 + static_cast<std::uint32_t>(signed_byte);
    if ((h & 0xF0000000u) != 0) {
      h = (h & 0x0FFFFFFFu) ^ ((h & 0xF0000000u) >> 24);
    }
  }
  return h;
}

Result<FellowshipLocks> FellowshipLocks::read(Reader& reader) {
  auto table = reader.packed_hash<std::string>([](Reader& r) { return FellowshipLock::read(r); });
  if (!table) {
    return std::unexpected(table.error());
  }
  return FellowshipLocks{std::move(*table)};
}
Result<void> FellowshipLocks::write(Writer& writer) const {
  return writer.packed_hash_in_bucket_order(
      table, [](const std::string& key) { return fellowship_key_hash(key); },
      [](Writer& w, const FellowshipLock& lock) { return lock.write(w); });
}

Result<Fellowship> Fellowship::read(Reader& reader) {
  Fellowship m;
  auto members = reader.packed_hash<ObjectId>([](Reader& r) { return Fellow::read(r); });
  if (!members) {
    return std::unexpected(members.error());
  }
  m.members = std::move(*members);
  OSTREL_TRY_VOID(fields::get_all(reader, m.name, m.leader, m.share_xp, m.even_xp_split,
                                  m.open_fellow, m.locked));
  auto departed = reader.packed_hash<ObjectId>([](Reader& r) { return r.i32(); });
  if (!departed) {
    return std::unexpected(departed.error());
  }
  m.fellows_departed = std::move(*departed);
  // Older servers end the record before the lock table; it then stands for an empty one.
  if (reader.remaining() >= 4) {
    OSTREL_TRY_VOID(fields::get(reader, m.locks));
  } else {
    m.locks.table.table_size = kEmptyLockTableSize;
  }
  return m;
}
Result<void> Fellowship::write(Writer& writer) const {
  OSTREL_TRY_VOID(
      writer.packed_hash(members, [](Writer& w, const Fellow& fellow) { return fellow.write(w); }));
  OSTREL_TRY_VOID(
      fields::put_all(writer, name, leader, share_xp, even_xp_split, open_fellow, locked));
  OSTREL_TRY_VOID(writer.packed_hash(fellows_departed, [](Writer& w, std::int32_t value) {
    w.i32(value);
    return Result<void>{};
  }));
  return locks.write(writer);
}

Result<SocialSendClientContractTrackerTable> SocialSendClientContractTrackerTable::read(
    Reader& reader) {
  auto table =
      reader.packed_hash<std::uint32_t>([](Reader& r) { return ContractTracker::read(r); });
  if (!table) {
    return std::unexpected(table.error());
  }
  return SocialSendClientContractTrackerTable{std::move(*table)};
}
Result<void> SocialSendClientContractTrackerTable::write(Writer& writer) const {
  return writer.packed_hash(
      table, [](Writer& w, const ContractTracker& tracker) { return tracker.write(w); });
}

}  // namespace ostrel::protocol
