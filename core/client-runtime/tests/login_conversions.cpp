#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ostrel/client-runtime/login_conversions.hpp>
#include <ostrel/dat/digest.hpp>
#include <ostrel/dat/storage.hpp>

#include "dat_builder.hpp"
#include "temp_folder.hpp"

// The conversions against records and containers the tests build.

namespace ostrel::client_runtime {
namespace {

using dattest::Era;
using dattest::RawDat;
using protocol::MostlyConsecutiveIntSet;
using protocol::TaggedIterationList;

constexpr std::uint32_t kIterationList = 0xFFFF0001;

// A modern data folder whose containers carry the given iteration-list records (none: no
// record), with a high-resolution container beside them.
class ModernFolder {
 public:
  ModernFolder(std::optional<dattest::Bytes> portal, std::optional<dattest::Bytes> cell,
               std::optional<dattest::Bytes> local) {
    write("client_portal.dat", portal, 1024);
    write("client_cell_1.dat", cell, 256);
    write("client_local_English.dat", local, 1024);
    write("client_highres.dat", dattest::iteration_record(4, {0xFFFFFFFC, 1}), 1024);
  }

  dat::RetailDatStore open(bool grant_highres) const {
    auto store = dat::RetailDatStore::open_dir(folder_.path());
    EXPECT_TRUE(store) << store.error().message();
    if (grant_highres) {
      auto granted = store->grant_highres();
      EXPECT_TRUE(granted && *granted);
    }
    return std::move(*store);
  }

 private:
  void write(const std::string& name, const std::optional<dattest::Bytes>& list,
             std::uint32_t block) {
    RawDat dat(Era::Modern, block);
    if (list) {
      dat.add(kIterationList, *list);
    }
    dat.finish();
    dat.save(folder_ / name);
  }

  dattest::TempFolder folder_;
};

dat::SharedDat classic_container(std::uint32_t iteration, std::uint32_t data_set) {
  RawDat dat(Era::Classic, data_set == 2 ? 256 : 1024);
  dat.classic_iteration = iteration;
  auto file =
      dat::DatFile::from_storage("memory.dat", std::make_shared<dat::MemoryFile>(dat.finish()));
  EXPECT_TRUE(file) << file.error().message();
  return std::make_shared<const dat::DatFile>(std::move(*file));
}

// Portal (0, 1), local (1, 3), cell (1, 2), each with a list of its own.
ModernFolder three_lists() {
  return ModernFolder(dattest::iteration_record(3, {0xFFFFFFFD, 1}),
                      dattest::iteration_record(9, {0xFFFFFFF7, 1}),
                      dattest::iteration_record(2, {0xFFFFFFFE, 1}));
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> tags(
    const std::vector<TaggedIterationList>& lists) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (const auto& l : lists) {
    out.emplace_back(l.dat_file_type, l.dat_file_id);
  }
  return out;
}

template <class T>
std::vector<std::pair<std::uint32_t, std::uint32_t>> base_tags(const std::vector<T>& bases) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (const auto& b : bases) {
    out.emplace_back(b.dat_file_type, b.dat_file_id);
  }
  return out;
}

using Tags = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

TEST(CharacterSetFromLogin, CopiesTheListAndNeverAllowsFewerThanNone) {
  protocol::LoginCharacterSet login;
  login.status = 9;
  login.characters = {{primitives::ObjectId{0x50000001}, "Ann", 0},
                      {primitives::ObjectId{0x50000002}, "Bo", 3600}};
  login.deleted = {{primitives::ObjectId{0x50000003}, "Cy", 20}};
  login.num_allowed_characters = 0xFFFFFFFF;  // -1
  login.account = "tester";
  login.use_quentar_chat = 1;
  login.has_corvessa = 0;

  const client_contract::CharacterSet set = character_set_from_login(login);
  EXPECT_EQ(set.characters, (std::vector<client_contract::CharacterIdentity>{
                                {"Ann", 0x50000001, 0}, {"Bo", 0x50000002, 3600}}));
  EXPECT_EQ(set.deleted, (std::vector<client_contract::CharacterIdentity>{{"Cy", 0x50000003, 20}}));
  EXPECT_EQ(set.status, 9u);
  EXPECT_EQ(set.allowed, 0);
  EXPECT_EQ(set.account, "tester");
  EXPECT_EQ(set.flags, (std::array<bool, 3>{false, false, false}));

  login.num_allowed_characters = 7;
  login.has_corvessa = 2;
  const client_contract::CharacterSet expanded = character_set_from_login(login);
  EXPECT_EQ(expanded.allowed, 7);
  EXPECT_EQ(expanded.flags, (std::array<bool, 3>{false, true, false}));
  EXPECT_TRUE(expanded.has_expansion());
}

TEST(ChargenResultToWire, CopiesEveryFieldWithVersionOneAndNoChecksum) {
  client_contract::CharGenResultData data;
  data.heritage_group = 2;
  data.gender = 1;
  data.eyes_strip = -1;
  data.hair_style = 4;
  data.footwear_shade = 0.25;
  data.strength = 60;
  data.self_ = 40;
  data.slot = 3;
  data.skill_advancement_classes = {1, 0, 2, 3};
  data.name = "Ann";
  data.start_area = 2;
  data.is_envoy = 1;

  const protocol::CharGenResult wire = chargen_result_to_wire(data);
  EXPECT_EQ(wire.version, 1u);
  EXPECT_EQ(wire.checksum_value, 0);
  EXPECT_EQ(wire.heritage_group, 2u);
  EXPECT_EQ(wire.gender, 1u);
  EXPECT_EQ(wire.eyes_strip, 0xFFFFFFFFu);
  EXPECT_EQ(wire.hair_style, 4);
  EXPECT_EQ(wire.footwear_shade, 0.25);
  EXPECT_EQ(wire.strength, 60);
  EXPECT_EQ(wire.self_, 40);
  EXPECT_EQ(wire.slot, 3);
  EXPECT_EQ(wire.skill_advancement_classes, data.skill_advancement_classes);
  EXPECT_EQ(wire.name, "Ann");
  EXPECT_EQ(wire.start_area, 2u);
  EXPECT_EQ(wire.is_admin, 0);
  EXPECT_EQ(wire.is_envoy, 1);
}

TEST(DddInterrogationResponse, AClassicHeaderIterationIsItsSingleRun) {
  auto store = dat::RetailDatStore::classic_of(classic_container(5, 1), classic_container(8, 2));
  ASSERT_TRUE(store) << store.error().message();
  const auto response = ddd_interrogation_response(*store, 0, false, std::nullopt);
  EXPECT_EQ(response.client_language, 1u);
  EXPECT_EQ(response.flags, 0u);
  EXPECT_TRUE(response.overlay_bases.empty());
  EXPECT_TRUE(response.iters_without_keys.empty());
  ASSERT_GE(response.iters_with_keys.size(), 2u);
  EXPECT_EQ(response.iters_with_keys.front().dat_file_type, 0u);
  EXPECT_EQ(response.iters_with_keys.front().dat_file_id, 1u);
  EXPECT_EQ(response.iters_with_keys.front().iterations, (MostlyConsecutiveIntSet{5, {-5, 1}}));
  EXPECT_EQ(response.iters_with_keys.back().dat_file_type, 1u);
  EXPECT_EQ(response.iters_with_keys.back().dat_file_id, 2u);
  EXPECT_EQ(response.iters_with_keys.back().iterations, (MostlyConsecutiveIntSet{8, {-8, 1}}));
}

TEST(DddInterrogationResponse, ListsEachContainersOwnListInOrder) {
  const ModernFolder folder = three_lists();
  const dat::RetailDatStore store = folder.open(false);
  const auto response = ddd_interrogation_response(store, 0, false, std::nullopt);
  EXPECT_EQ(tags(response.iters_with_keys), (Tags{{0, 1}, {1, 3}, {1, 2}}));
  EXPECT_EQ(response.iters_with_keys[0].iterations, (MostlyConsecutiveIntSet{3, {-3, 1}}));
  EXPECT_EQ(response.iters_with_keys[1].iterations, (MostlyConsecutiveIntSet{2, {-2, 1}}));
  EXPECT_EQ(response.iters_with_keys[2].iterations, (MostlyConsecutiveIntSet{9, {-9, 1}}));
}

TEST(DddInterrogationResponse, ATenByteListGivesTheIterationAndOneNumber) {
  dattest::Bytes ten = dattest::iteration_record(6, {0xFFFFFFFA});
  ten.push_back(0x11);
  ten.push_back(0x22);
  ASSERT_EQ(ten.size(), 10u);
  const ModernFolder folder(ten, std::nullopt, dattest::Bytes{1, 2, 3});
  const auto response = ddd_interrogation_response(folder.open(false), 0, false, std::nullopt);
  // The cell has no list and no header iteration; the local list is shorter than a word.
  EXPECT_EQ(tags(response.iters_with_keys), (Tags{{0, 1}}));
  EXPECT_EQ(response.iters_with_keys[0].iterations, (MostlyConsecutiveIntSet{6, {-6}}));
}

TEST(DddInterrogationResponse, TheHighResolutionContainerOnlyWhenAskedAndHeld) {
  const ModernFolder folder = three_lists();
  const dat::RetailDatStore granted = folder.open(true);
  const Tags three{{0, 1}, {1, 3}, {1, 2}};
  const Tags four{{0, 1}, {1, 3}, {1, 2}, {0x69466948, 1}};
  for (std::uint32_t flags : {0x0u, 0x1u, 0x2u, 0x3u, 0x8u, 0xFFFFFFFBu}) {
    EXPECT_EQ(tags(ddd_interrogation_response(granted, flags, false, std::nullopt).iters_with_keys),
              three)
        << flags;
  }
  for (std::uint32_t flags : {0x4u, 0x5u, 0xFFFFFFFFu}) {
    const auto response = ddd_interrogation_response(granted, flags, true, std::nullopt);
    EXPECT_EQ(tags(response.iters_with_keys), four) << flags;
    EXPECT_EQ(base_tags(response.overlay_bases), four) << flags;
  }
  EXPECT_EQ(
      ddd_interrogation_response(granted, 4, false, std::nullopt).iters_with_keys[3].iterations,
      (MostlyConsecutiveIntSet{4, {-4, 1}}));

  // Asked for but not held.
  const dat::RetailDatStore without = folder.open(false);
  EXPECT_EQ(tags(ddd_interrogation_response(without, 4, false, std::nullopt).iters_with_keys),
            three);
}

TEST(DddInterrogationResponse, OverlayBasesAreTheFingerprintsWithTheWorldsHashLast) {
  const ModernFolder folder = three_lists();
  const dat::RetailDatStore store = folder.open(false);

  const auto without_bases = ddd_interrogation_response(store, 0, false, std::nullopt);
  EXPECT_EQ(without_bases.flags, 0u);
  EXPECT_TRUE(without_bases.overlay_bases.empty());

  const auto bases = ddd_interrogation_response(store, 0, true, std::nullopt);
  EXPECT_EQ(bases.flags, 3u);
  EXPECT_EQ(base_tags(bases.overlay_bases), (Tags{{0, 1}, {1, 3}, {1, 2}}));
  EXPECT_EQ(bases.overlay_bases[0].fingerprint, dat::overlay::fingerprint(*store.portal()));
  EXPECT_EQ(bases.overlay_bases[1].fingerprint, dat::overlay::fingerprint(*store.local()));
  EXPECT_EQ(bases.overlay_bases[2].fingerprint, dat::overlay::fingerprint(*store.cell()));

  const std::vector<std::uint8_t> key{'m', 'o', 'r', 'n'};
  const auto keyed = ddd_interrogation_response(store, 0, true, std::span(key));
  EXPECT_EQ(keyed.flags, 7u);
  EXPECT_EQ(base_tags(keyed.overlay_bases), (Tags{{0, 1}, {1, 3}, {1, 2}, {0x646C7257, 0}}));
  EXPECT_EQ(keyed.overlay_bases.back().fingerprint, dat::overlay::world_hash(key));

  // A key without overlay bases wanted adds nothing.
  const auto unwanted = ddd_interrogation_response(store, 0, false, std::span(key));
  EXPECT_EQ(unwanted.flags, 0u);
  EXPECT_TRUE(unwanted.overlay_bases.empty());
}

}  // namespace
}  // namespace ostrel::client_runtime
