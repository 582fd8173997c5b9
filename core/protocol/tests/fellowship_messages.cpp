#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/fellowship_messages.hpp>

#include "message_checks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace ostrel::protocol {
namespace {

using checks::hex;
using primitives::to_form;

// Sample records of every fellowship_messages message, made by the family test.
Fellow sample_Fellow() {
  Fellow v;
  v.name = "t1";
  v.level = 258;
  v.cp_cache = 259;
  v.lum_cache = 260;
  v.share_loot = -6;
  v.max_health = 262;
  v.max_stamina = 263;
  v.max_mana = 264;
  v.current_health = 265;
  v.current_stamina = 266;
  v.current_mana = 267;
  return v;
}

FellowshipLock sample_FellowshipLock() {
  FellowshipLock v;
  v.unknown_1 = 257;
  v.age = 2.25;
  v.timestamp = 259;
  v.sequence = 260;
  return v;
}

ContractTracker sample_ContractTracker() {
  ContractTracker v;
  v.version = 257;
  v.contract_id = 258;
  v.contract_stage = 259;
  v.time_when_done = 4.25;
  v.time_when_repeats = 5.25;
  return v;
}

struct Row {
  std::uint32_t code;
  std::string_view table_name;
};

TEST(FellowshipMessages, OpcodesAreTheirTableRows) {
  const Row rows[] = {
      {FellowshipCreate::OPCODE, "Fellowship_Create"},
      {FellowshipQuitRequest::OPCODE, "Fellowship_Quit"},
      {FellowshipQuitNotice::OPCODE, "Fellowship_Quit"},
      {FellowshipDismiss::OPCODE, "Fellowship_Dismiss"},
      {FellowshipRecruit::OPCODE, "Fellowship_Recruit"},
      {FellowshipUpdateRequest::OPCODE, "Fellowship_UpdateRequest"},
      {FellowshipAssignNewLeader::OPCODE, "Fellowship_AssignNewLeader"},
      {FellowshipChangeFellowOpenness::OPCODE, "Fellowship_ChangeFellowOpenness"},
      {FellowshipFullUpdate::OPCODE, "Fellowship_FullUpdate"},
      {FellowshipDisband::OPCODE, "Fellowship_Disband"},
      {FellowshipUpdateFellow::OPCODE, "Fellowship_UpdateFellow"},
      {FellowshipFellowUpdateDone::OPCODE, "Fellowship_FellowUpdateDone"},
      {FellowshipFellowStatsDone::OPCODE, "Fellowship_FellowStatsDone"},
      {SocialSendClientContractTrackerTable::OPCODE, "Social_SendClientContractTrackerTable"},
      {SocialSendClientContractTracker::OPCODE, "Social_SendClientContractTracker"},
      {SocialAbandonContract::OPCODE, "Social_AbandonContract"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(checks::table_name(row.code), row.table_name) << std::hex << row.code;
  }
}

// Each record, with every field set, round-trips and fails cleanly when cut anywhere.
template <class T>
void check_sample(const T& record) {
  checks::expect_round_trip(record);
  auto body = write_body(record);
  ASSERT_TRUE(body.has_value());
  checks::expect_cut_everywhere<T>(*body);
}

TEST(FellowshipMessages, EveryRecordRoundTripsAndRefusesEveryCut) {
  {
    FellowshipCreate v;
    v.name = "t1";
    v.share_xp = -3;
    check_sample(v);
  }
  {
    FellowshipQuitRequest v;
    v.disband = -2;
    check_sample(v);
  }
  {
    FellowshipQuitNotice v;
    v.member = ObjectId{0x50000001};
    check_sample(v);
  }
  {
    FellowshipDismiss v;
    v.target = ObjectId{0x50000001};
    check_sample(v);
  }
  {
    FellowshipRecruit v;
    v.target = ObjectId{0x50000001};
    check_sample(v);
  }
  {
    FellowshipUpdateRequest v;
    v.on = -2;
    check_sample(v);
  }
  {
    FellowshipAssignNewLeader v;
    v.target = ObjectId{0x50000001};
    check_sample(v);
  }
  {
    FellowshipChangeFellowOpenness v;
    v.open = -2;
    check_sample(v);
  }
  {
    FellowshipUpdateFellow v;
    v.fellow_id = ObjectId{0x50000001};
    v.fellow = sample_Fellow();
    v.update_type = 259;
    check_sample(v);
  }
  {
    SocialSendClientContractTracker v;
    v.tracker = sample_ContractTracker();
    v.delete_contract = -3;
    v.set_as_display_contract = -4;
    check_sample(v);
  }
  {
    SocialAbandonContract v;
    v.contract_id = 257;
    check_sample(v);
  }
}

Fellowship small_fellowship() {
  Fellowship f;
  f.members = {16, {{ObjectId{0x50000001}, sample_Fellow()}}};
  f.name = "Band";
  f.leader = ObjectId{0x50000001};
  f.share_xp = 1;
  f.fellows_departed = {8, {{ObjectId{0x50000009}, 2}}};
  f.locks.table.table_size = kEmptyLockTableSize;
  return f;
}

TEST(FellowshipMessages, AFellowshipWithoutLocksReadsAnEmptyTableOfThirtyTwo) {
  Fellowship f = small_fellowship();
  auto full = write_body(FellowshipFullUpdate{f});
  ASSERT_TRUE(full.has_value());
  // The last word is the lock table header: size 32, count 0.
  ASSERT_GE(full->size(), 4u);
  EXPECT_EQ(Bytes(full->end() - 4, full->end()), hex("00 00 20 00"));
  const Bytes without(full->begin(), full->end() - 4);
  auto read = read_body<FellowshipFullUpdate>(ByteView(without));
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(read->fellowship.locks.table.table_size, 32u);
  EXPECT_TRUE(read->fellowship.locks.table.entries.empty());
  EXPECT_EQ(*write_body(*read), *full);
  for (std::size_t extra = 1; extra <= 3; ++extra) {
    Bytes padded = without;
    padded.insert(padded.end(), extra, 0);
    EXPECT_TRUE(read_body_padded<FellowshipFullUpdate>(ByteView(padded)).has_value()) << extra;
    auto exact = read_body<FellowshipFullUpdate>(ByteView(padded));
    ASSERT_FALSE(exact.has_value());
    EXPECT_EQ(exact.error(), MessageError::trailing_bytes(extra));
  }
  checks::expect_cut_everywhere<FellowshipFullUpdate>(without);
}

TEST(FellowshipMessages, LocksAreWrittenInBucketOrder) {
  EXPECT_EQ(fellowship_key_hash("a"), 97u);
  EXPECT_EQ(fellowship_key_hash("c"), 99u);
  // A byte at or above 0x80 counts as negative: "\xE9" (é) is 0xFFFFFFE9, folded.
  EXPECT_NE(fellowship_key_hash("\xC3\xA9"), 0xE9u);
  EXPECT_EQ(fellowship_key_hash("\xC3\xA9"), 0x0FFFFFE9u ^ 0xF0u);
  EXPECT_EQ(fellowship_key_hash("ab"), 97u * 16 + 98);

  FellowshipLock lock = sample_FellowshipLock();
  FellowshipLocks locks{{2, {{"a", lock}, {"b", lock}, {"c", lock}}}};
  Writer writer(kBareHeaderLen);
  ASSERT_TRUE(locks.write(writer).has_value());
  const Bytes body = std::move(writer).finish();
  Reader reader(ByteView(body), kBareHeaderLen);
  auto back = FellowshipLocks::read(reader);
  ASSERT_TRUE(back.has_value()) << back.error().message();
  ASSERT_EQ(back->table.entries.size(), 3u);
  EXPECT_EQ(back->table.entries[0].first, "b");
  EXPECT_EQ(back->table.entries[1].first, "a");
  EXPECT_EQ(back->table.entries[2].first, "c");

  FellowshipLocks unsized{{0, {{"c", lock}, {"a", lock}}}};
  Writer plain(kBareHeaderLen);
  ASSERT_TRUE(unsized.write(plain).has_value());
  const Bytes plain_body = std::move(plain).finish();
  // Stored order: "c" comes first, right after the header.
  ASSERT_GE(plain_body.size(), 8u);
  EXPECT_EQ(Bytes(plain_body.begin() + 4, plain_body.begin() + 8), hex("01 00 63 00"));
}

TEST(FellowshipMessages, ContractsHaveTheirSizes) {
  auto tracker = write_body(SocialSendClientContractTracker{sample_ContractTracker(), 1, 0});
  ASSERT_TRUE(tracker.has_value());
  EXPECT_EQ(tracker->size(), 36u);
  SocialSendClientContractTrackerTable table{{4, {{7, sample_ContractTracker()}}}};
  auto body = write_body(table);
  ASSERT_TRUE(body.has_value());
  EXPECT_EQ(body->size(), 4u + 4 + 28);
  checks::expect_round_trip(table);
  checks::expect_cut_everywhere<SocialSendClientContractTrackerTable>(*body);
  checks::expect_body(FellowshipCreate{"F", 1}, hex("01 00 46 00 01 00 00 00"));
}

}  // namespace
}  // namespace ostrel::protocol
