// Property updates mirrored into an object's public description.

#include <ostrel/client-model/objects/stat_mirror.hpp>

#include <gtest/gtest.h>

namespace ostrel::client_model {
namespace {

TEST(ModelStatMirror, FlagsByFieldAndOwnership) {
  struct Case {
    StatKey key;
    StatValue value;
    MirrorOwner owned;
    bool valid;
    std::uint32_t result;
  };
  const Case cases[] = {
      // The icon shows in the look.
      {StatKey::of(StatKind::DataId, 8), stat_value::Did{primitives::DataId{0x06001234}},
       MirrorOwner::Foreign, false, kMirrorWritten | kMirrorLookChanged},
      // The object type counts as a look change only once the object is valid.
      {StatKey::of(StatKind::Int, 1), stat_value::Int{0x10}, MirrorOwner::Foreign, true,
       kMirrorWritten | kMirrorLookChanged},
      {StatKey::of(StatKind::Int, 1), stat_value::Int{0x10}, MirrorOwner::Foreign, false,
       kMirrorWritten},
      // A foreign object's container is written; an owned object's is left to the moves.
      {StatKey::of(StatKind::InstanceId, 2), stat_value::Iid{ObjectId{0x80000001}},
       MirrorOwner::Foreign, true, kMirrorWritten | kMirrorPlacement},
      {StatKey::of(StatKind::InstanceId, 2), stat_value::Iid{ObjectId{0x80000001}},
       MirrorOwner::Owned, true, 0},
      // A value of another kind than its key, or a property without a field: nothing.
      {StatKey::of(StatKind::Int, 1), stat_value::Bool{true}, MirrorOwner::Foreign, true, 0},
      {StatKey::of(StatKind::Int, 2), stat_value::Int{5}, MirrorOwner::Foreign, true, 0},
  };
  for (const Case& c : cases) {
    Weenie weenie;
    weenie.valid = c.valid;
    EXPECT_EQ(mirror_stat_update(weenie, c.key, c.value, c.owned), c.result) << c.key.raw;
  }
}

TEST(ModelStatMirror, WritesTheDescriptionField) {
  Weenie weenie;
  mirror_stat_update(weenie, StatKey::of(StatKind::DataId, 8),
                     stat_value::Did{primitives::DataId{0x06001234}}, MirrorOwner::Foreign);
  EXPECT_EQ(weenie.pwd.icon_id, primitives::DataId{0x06001234});
  mirror_stat_update(weenie, StatKey::of(StatKind::InstanceId, 2),
                     stat_value::Iid{ObjectId{0x80000001}}, MirrorOwner::Owned);
  EXPECT_EQ(weenie.pwd.container_id, std::nullopt);
  mirror_stat_update(weenie, StatKey::of(StatKind::InstanceId, 2),
                     stat_value::Iid{ObjectId{0x80000001}}, MirrorOwner::Foreign);
  EXPECT_EQ(weenie.pwd.container_id, ObjectId{0x80000001});
}

}  // namespace
}  // namespace ostrel::client_model
