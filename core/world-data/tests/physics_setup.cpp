#include <ostrel/world-data/physics_setup.hpp>

#include "store_files.hpp"

#include <gtest/gtest.h>

namespace ostrel::world_data {
namespace {

using test::degrade_bytes;
using test::gfxobj_bytes;
using test::setup_bytes;
using test::StoreFiles;
using Set = std::set<std::uint32_t>;

TEST(PhysicsSetup, ResolveFollowsTheTopBytes) {
  StoreFiles files;
  auto store = files.modern({
      {0x01000001, gfxobj_bytes(0x01000001, {0x08000001})},
      {0x01000002, gfxobj_bytes(0x01000002, {}, 0x11000001)},  // degrade table missing
      {0x01000003, gfxobj_bytes(0x01000003, {}, 0x11000002)},  // degrade table empty
      {0x01000004, gfxobj_bytes(0x01000004, {}, 0x11000003)},  // first level names 0
      {0x01000005, gfxobj_bytes(0x01000005, {}, 0x11000004)},  // first level is missing
      {0x01000006, gfxobj_bytes(0x01000006, {}, 0x11000005)},  // first level reads
      {0x01000007, {1, 2, 3}},                                 // does not decode
      {0x11000002, degrade_bytes(0x11000002, {})},
      {0x11000003, degrade_bytes(0x11000003, {0, 0x01000001})},
      {0x11000004, degrade_bytes(0x11000004, {0x01000099})},
      {0x11000005, degrade_bytes(0x11000005, {0x01000001, 0x01000099})},
      {0x02000010, setup_bytes(0x02000010, {0x01000001, 0x01000006}, {2, 1})},
      {0x02000011, setup_bytes(0x02000011, {0x01000001, 0x01000003})},
      {0x02000012, setup_bytes(0x02000012, {})},
      {0x02000013, {9, 9}},
  });
  struct Case {
    std::uint32_t id;
    std::optional<Set> expected;
  };
  const std::vector<Case> cases{
      {0, std::nullopt},
      {0x01000001, Set{}},
      {0x01000002, Set{}},
      {0x01000003, std::nullopt},
      {0x01000004, std::nullopt},
      {0x01000005, std::nullopt},
      {0x01000006, Set{}},
      {0x01000007, std::nullopt},
      {0x01000008, std::nullopt},
      {0x02000010, Set{1, 2}},
      // Top byte 0: the setup with the same low bytes.
      {0x00000010, Set{1, 2}},
      {0x00000011, std::nullopt},
      {0x02000011, std::nullopt},
      {0x02000012, std::nullopt},  // no parts
      {0x02000013, std::nullopt},  // does not decode
      {0x02000014, std::nullopt},  // missing
      {0x05000001, std::nullopt},
      {0x00050010, std::nullopt},  // 0x02050010 is not a setup id
  };
  for (const auto& c : cases) {
    EXPECT_EQ(physics_setup::resolve(*store, c.id), c.expected) << std::hex << c.id;
  }
  EXPECT_TRUE(physics_setup::part_initializes(*store, 0x01000006));
  EXPECT_FALSE(physics_setup::part_initializes(*store, 0x01000003));
  EXPECT_FALSE(physics_setup::part_initializes(*store, 0x01000099));
}

}  // namespace
}  // namespace ostrel::world_data
