#include <ostrel/client-model/character/kept_appraisals.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <ostrel/protocol/archive.hpp>

namespace ostrel::client_model {
namespace {

protocol::AppraisalProfile plain_profile(std::int32_t value = 5) {
  protocol::AppraisalProfile profile;
  profile.flags = protocol::appraisal_bits::kInts;
  profile.success_flag = 1;
  profile.tables.ints = protocol::PackedHash<std::uint32_t, std::int32_t>{16, {{19, value}}};
  return profile;
}

Stamp item_stamp(std::string name = "Iron Sword") {
  Stamp s;
  s.name = std::move(name);
  s.wcid = 309;
  s.obj_type = 0x1;
  s.icon = 0x06001234;
  s.value = 200;
  s.workmanship = 0x40A00000;
  s.burden = 150;
  s.stack = 1;
  s.spell = 12;
  return s;
}

AppraisalStore open_store(std::uint64_t wall = 1'000'000, double now = 50.0) {
  AppraisalStore store;
  store.file = std::filesystem::path("assessments-test.bin");
  store.wall = wall;
  store.now = now;
  return store;
}

// One entry's bytes as the file holds them, body built field by field.
std::vector<std::uint8_t> entry_bytes(std::uint32_t id, std::uint64_t assessed, std::uint64_t seen,
                                      std::uint8_t place, const Stamp& stamp,
                                      const protocol::AppraisalProfile& profile,
                                      std::size_t extra_body_bytes = 0) {
  protocol::Writer body;
  EXPECT_TRUE(body.pstring(stamp.name));
  for (std::uint32_t v : {stamp.wcid, stamp.obj_type, stamp.icon, stamp.overlay, stamp.underlay,
                          stamp.material, stamp.value, stamp.valid_locations, stamp.workmanship}) {
    body.u32(v);
  }
  for (std::uint16_t v :
       {stamp.burden, stamp.stack, stamp.structure, stamp.max_structure, stamp.spell}) {
    body.u16(v);
  }
  EXPECT_TRUE(profile.write(body));
  for (std::size_t i = 0; i < extra_body_bytes; ++i) {
    body.u8(0);
  }
  const auto body_bytes = std::move(body).finish();
  protocol::Writer out;
  out.u32(id);
  out.u64(assessed);
  out.u64(seen);
  out.u8(place);
  out.u32(static_cast<std::uint32_t>(body_bytes.size()));
  out.bytes(body_bytes);
  return std::move(out).finish();
}

std::vector<std::uint8_t> file_bytes(std::uint32_t version, std::uint32_t count,
                                     const std::vector<std::vector<std::uint8_t>>& entries) {
  protocol::Writer out;
  out.bytes(protocol::ByteView(reinterpret_cast<const std::uint8_t*>("OSAM"), 4));
  out.u32(version);
  out.u32(count);
  for (const auto& e : entries) {
    out.bytes(e);
  }
  return std::move(out).finish();
}

TEST(KeptAppraisals, FileBytesArePinned) {
  AppraisalStore store = open_store(1000, 3.0);
  Stamp s;
  s.name = "Ab";
  protocol::AppraisalProfile profile;
  profile.success_flag = 1;
  store.keep(ObjectId{0x50000001}, s, Place::Kept, profile);
  const std::vector<std::uint8_t> expected = {
      'O',  'S',  'A', 'M',  1, 0, 0, 0, 1, 0, 0, 0,  // magic, version, count
      0x01, 0,    0,   0x50,                          // object id
      0xE8, 0x03, 0,   0,    0, 0, 0, 0,              // assessed 1000
      0xE8, 0x03, 0,   0,    0, 0, 0, 0,              // seen 1000
      1,                                              // place Kept
      58,   0,    0,   0,                             // body length
      2,    0,    'A', 'b',                           // name, padded to 4 from the body start
      0,    0,    0,   0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0,    0,    0,   0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // nine u32
      0,    0,    0,   0,    0, 0, 0, 0, 0, 0,                          // five u16
      0,    0,    0,   0,    1, 0, 0, 0,  // profile: flags, success_flag
  };
  EXPECT_EQ(store.to_bytes(), expected);
}

TEST(KeptAppraisals, RoundTripKeepsEveryEntry) {
  AppraisalStore store = open_store();
  store.keep(ObjectId{7}, item_stamp("Gem of Ærin"), Place::Carried, plain_profile(3));
  store.keep(ObjectId{3}, item_stamp(std::string(70000, 'x')), Place::Passing, plain_profile(4));
  store.keep(ObjectId{0xFFFFFFFF}, item_stamp(""), Place::Kept, plain_profile(5));
  const auto bytes = store.to_bytes();
  const auto read = AppraisalStore::parse(bytes);
  EXPECT_EQ(read, store.entries);
  EXPECT_EQ(read.size(), 3U);
}

TEST(KeptAppraisals, KeepDeclinesWithoutFileFailureOrCreature) {
  AppraisalStore closed;
  closed.keep(ObjectId{1}, item_stamp(), Place::Kept, plain_profile());
  EXPECT_TRUE(closed.entries.empty());
  EXPECT_FALSE(closed.unsaved_since);

  AppraisalStore store = open_store();
  protocol::AppraisalProfile failed = plain_profile();
  failed.success_flag = 0;
  store.keep(ObjectId{1}, item_stamp(), Place::Kept, failed);
  Stamp creature = item_stamp();
  creature.obj_type = 0x10;
  store.keep(ObjectId{2}, creature, Place::Kept, plain_profile());
  EXPECT_TRUE(store.entries.empty());
  EXPECT_FALSE(store.unsaved_since);

  store.keep(ObjectId{3}, item_stamp(), Place::Kept, plain_profile());
  EXPECT_EQ(store.unsaved_since, 50.0);
  store.now = 60.0;
  store.forget(ObjectId{3});
  EXPECT_EQ(store.unsaved_since, 50.0);
  EXPECT_TRUE(store.entries.empty());
}

TEST(KeptAppraisals, UnknownVersionOrMagicLoadsNothing) {
  const auto entry = entry_bytes(1, 5, 5, 1, item_stamp(), plain_profile());
  EXPECT_EQ(AppraisalStore::parse(file_bytes(1, 1, {entry})).size(), 1U);
  EXPECT_TRUE(AppraisalStore::parse(file_bytes(2, 1, {entry})).empty());
  EXPECT_EQ(kept_file_kind(file_bytes(2, 1, {entry})), KeptFileKind::UnknownVersion);
  auto bad_magic = file_bytes(1, 1, {entry});
  bad_magic[0] = 'X';
  EXPECT_TRUE(AppraisalStore::parse(bad_magic).empty());
  EXPECT_EQ(kept_file_kind(bad_magic), KeptFileKind::Damaged);
  EXPECT_EQ(kept_file_kind(std::vector<std::uint8_t>{'O', 'S', 'A'}), KeptFileKind::Damaged);
  EXPECT_TRUE(
      AppraisalStore::parse(std::vector<std::uint8_t>{'O', 'S', 'A', 'M', 1, 0, 0, 0}).empty());
}

TEST(KeptAppraisals, DamagedEntriesAreSkippedOrEndTheRead) {
  const auto one = entry_bytes(1, 5, 5, 1, item_stamp(), plain_profile());
  const auto padded = entry_bytes(2, 5, 5, 1, item_stamp(), plain_profile(), 1);
  const auto three = entry_bytes(3, 5, 5, 2, item_stamp(), plain_profile());
  // A body with one byte more than its fields need is skipped; the next entry still loads.
  const auto skipped = AppraisalStore::parse(file_bytes(1, 3, {one, padded, three}));
  ASSERT_EQ(skipped.size(), 2U);
  EXPECT_TRUE(skipped.contains(ObjectId{1}));
  EXPECT_TRUE(skipped.contains(ObjectId{3}));
  // A count of 10 with three whole entries loads those three.
  const auto four = entry_bytes(4, 5, 5, 2, item_stamp(), plain_profile());
  EXPECT_EQ(AppraisalStore::parse(file_bytes(1, 10, {one, three, four})).size(), 3U);
  // A body length beyond the bytes left ends the read without taking anything from it.
  auto cut = file_bytes(1, 2, {one, three});
  cut.resize(cut.size() - 3);
  EXPECT_EQ(AppraisalStore::parse(cut).size(), 1U);
  // A huge count and a huge length are only promises.
  auto lying = file_bytes(1, 0xFFFFFFFF, {one});
  protocol::Writer header;
  header.u32(9);
  header.u64(1);
  header.u64(1);
  header.u8(0);
  header.u32(0xFFFFFFF0);
  const auto h = std::move(header).finish();
  lying.insert(lying.end(), h.begin(), h.end());
  EXPECT_EQ(AppraisalStore::parse(lying).size(), 1U);
}

TEST(KeptAppraisals, PlaceBytesAndLaterDuplicates) {
  const auto a = entry_bytes(1, 5, 5, 7, item_stamp("first"), plain_profile());
  const auto b = entry_bytes(1, 6, 6, 2, item_stamp("second"), plain_profile());
  const auto read = AppraisalStore::parse(file_bytes(1, 1, {a}));
  ASSERT_EQ(read.size(), 1U);
  EXPECT_EQ(read.at(ObjectId{1}).place, Place::Passing);
  const auto both = AppraisalStore::parse(file_bytes(1, 2, {a, b}));
  ASSERT_EQ(both.size(), 1U);
  EXPECT_EQ(both.at(ObjectId{1}).stamp.name, "second");
  EXPECT_EQ(both.at(ObjectId{1}).place, Place::Carried);
}

TEST(KeptAppraisals, PruneByPlaceLifetime) {
  AppraisalStore store = open_store();
  const std::uint64_t wall = 10'000'000;
  const auto put = [&](std::uint32_t id, Place place, std::uint64_t age) {
    store.entries[ObjectId{id}] = Kept{item_stamp(), 0, wall - age, place, plain_profile()};
  };
  put(1, Place::Passing, 86400);
  put(2, Place::Passing, 86399);
  put(3, Place::Kept, 604800);
  put(4, Place::Kept, 604799);
  put(5, Place::Carried, 2592000);
  put(6, Place::Carried, 2591999);
  store.entries[ObjectId{7}] = Kept{item_stamp(), 0, wall + 50, Place::Passing, plain_profile()};
  EXPECT_TRUE(store.prune(wall));
  std::vector<std::uint32_t> left;
  for (const auto& [id, kept] : store.entries) {
    left.push_back(id.value);
  }
  EXPECT_EQ(left, (std::vector<std::uint32_t>{2, 4, 6, 7}));
  EXPECT_FALSE(store.prune(wall));
  EXPECT_FALSE(store.unsaved_since);
}

TEST(KeptAppraisals, PruneCapsAtTwoThousandDroppingOldestSeen) {
  AppraisalStore store = open_store();
  const std::uint64_t wall = 10'000'000;
  for (std::uint32_t id = 1; id <= 2100; ++id) {
    // Pairs of ids share a seen time, so ties fall to the lower id.
    store.entries[ObjectId{id}] =
        Kept{item_stamp(), 0, wall - 1000 + (id + 1) / 2, Place::Carried, plain_profile()};
  }
  EXPECT_TRUE(store.prune(wall));
  ASSERT_EQ(store.entries.size(), 2000U);
  EXPECT_EQ(store.entries.begin()->first.value, 101U);
}

TEST(KeptAppraisals, FileNameCleansWorldAndCharacter) {
  EXPECT_EQ(AppraisalStore::file_name("10.0.0.5:9000", "Ann Lee"),
            "assessments-10_0_0_5_9000-Ann_Lee.bin");
  EXPECT_EQ(AppraisalStore::file_name("h:1", "Zoë"), "assessments-h_1-Zo_.bin");
  EXPECT_EQ(AppraisalStore::file_name("h", "../x"), "assessments-h-___x.bin");
}

TEST(KeptAppraisals, StampOfDescription) {
  protocol::PublicWeenieDesc desc;
  desc.name = "Pack";
  desc.wcid = 136;
  desc.obj_type = 0x200;
  desc.icon_id = primitives::DataId{0x06000001};
  desc.icon_overlay_id = primitives::DataId{0x06000002};
  desc.workmanship = 1.0F;
  desc.stack_size = 3;
  desc.spell_id = 9;
  const Stamp s = Stamp::of(desc);
  EXPECT_EQ(s.name, "Pack");
  EXPECT_EQ(s.icon, 0x06000001U);
  EXPECT_EQ(s.overlay, 0x06000002U);
  EXPECT_EQ(s.underlay, 0U);
  EXPECT_EQ(s.workmanship, 0x3F800000U);
  EXPECT_EQ(s.stack, 3);
  EXPECT_EQ(s.spell, 9);
  EXPECT_EQ(s.value, 0U);
}

TEST(KeptAppraisals, UnwritableNameIsLeftOut) {
  AppraisalStore store = open_store();
  store.keep(ObjectId{1}, item_stamp("Sword \xE2\x98\x83"), Place::Kept, plain_profile());
  store.keep(ObjectId{2}, item_stamp(), Place::Kept, plain_profile());
  const auto bytes = store.to_bytes();
  EXPECT_EQ(bytes[8], 1);
  const auto read = AppraisalStore::parse(bytes);
  ASSERT_EQ(read.size(), 1U);
  EXPECT_TRUE(read.contains(ObjectId{2}));
}

TEST(KeptAppraisals, SaveWritesThroughTemporaryAndReadsBack) {
  const auto dir = std::filesystem::temp_directory_path() / "ostrel_kept_appraisals_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto path = dir / "assessments-a-b.bin";
  auto missing = read_kept_appraisals_file(path);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());
  const std::vector<std::uint8_t> first = {1, 2, 3};
  const std::vector<std::uint8_t> second = {4, 5};
  ASSERT_TRUE(save_kept_appraisals_file(path, first));
  ASSERT_TRUE(save_kept_appraisals_file(path, second));
  auto read = read_kept_appraisals_file(path);
  ASSERT_TRUE(read && read->has_value());
  EXPECT_EQ(**read, second);
  EXPECT_FALSE(std::filesystem::exists(dir / "assessments-a-b.bin.tmp"));
  const auto refused = save_kept_appraisals_file(dir / "no-such-dir" / "x.bin", first);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, KeptFileError::Kind::Write);
  EXPECT_NE(refused.error().message().find("could not be written"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ostrel::client_model
