#include <ostrel/rules/pwd_mirror.hpp>

#include <gtest/gtest.h>

namespace ostrel::rules {
namespace {

MirrorValue int_value(std::uint32_t v) {
  return MirrorValue{QualityKind::Int, v, false};
}
MirrorValue bool_value(bool b) {
  return MirrorValue{QualityKind::Bool, 0, b};
}

TEST(PwdMirror, FieldsByQuality) {
  EXPECT_EQ(pwd_mirror_field(QualityKind::Int, 19).tag, 10);
  EXPECT_EQ(pwd_mirror_field(QualityKind::DataId, 8).tag, 20);
  EXPECT_EQ(pwd_mirror_field(QualityKind::InstanceId, 44).tag, 28);
  EXPECT_EQ(pwd_mirror_field(QualityKind::Bool, 3), (MirrorField{29, 0x1, true}));
  EXPECT_EQ(pwd_mirror_field(QualityKind::Int, 2).tag, kNoMirrorField);
  EXPECT_EQ(pwd_mirror_field(QualityKind::Bool, 19).tag, kNoMirrorField);
}

TEST(PwdMirror, NarrowFieldsTakeLowBits) {
  protocol::PublicWeenieDesc d;
  EXPECT_TRUE(apply_pwd_field(d, pwd_mirror_field(QualityKind::Int, 12), int_value(0x12345)));
  EXPECT_EQ(d.stack_size, 0x2345);
  EXPECT_TRUE(apply_pwd_field(d, pwd_mirror_field(QualityKind::Int, 6), int_value(0x1FF)));
  EXPECT_EQ(d.items_capacity, 0xFF);
  EXPECT_TRUE(apply_pwd_field(d, pwd_mirror_field(QualityKind::Int, 19), int_value(5000)));
  EXPECT_EQ(d.value, 5000U);
  EXPECT_TRUE(apply_pwd_field(d, pwd_mirror_field(QualityKind::DataId, 44),
                              MirrorValue{QualityKind::DataId, 0x12345, false}));
  EXPECT_EQ(d.pscript, 0x2345);
  EXPECT_TRUE(apply_pwd_field(d, pwd_mirror_field(QualityKind::InstanceId, 2),
                              MirrorValue{QualityKind::InstanceId, 0x50000001, false}));
  EXPECT_EQ(d.container_id, primitives::ObjectId{0x50000001});
}

TEST(PwdMirror, WrongKindIsRefused) {
  protocol::PublicWeenieDesc d;
  d.icon_id = primitives::DataId{0x06001234};
  EXPECT_FALSE(apply_pwd_field(d, pwd_mirror_field(QualityKind::DataId, 8), int_value(7)));
  EXPECT_EQ(d.icon_id, primitives::DataId{0x06001234});
  EXPECT_FALSE(apply_pwd_field(d, MirrorField{}, int_value(7)));
}

TEST(PwdMirror, LockedDrivesOpenableInverted) {
  protocol::PublicWeenieDesc d;
  const MirrorField locked = pwd_mirror_field(QualityKind::Bool, 3);
  EXPECT_TRUE(apply_pwd_field(d, locked, bool_value(false)));
  EXPECT_EQ(d.bitfield, 0x1U);
  EXPECT_TRUE(apply_pwd_field(d, locked, bool_value(true)));
  EXPECT_EQ(d.bitfield, 0x0U);
  EXPECT_TRUE(apply_pwd_field(d, pwd_mirror_field(QualityKind::Bool, 24), bool_value(true)));
  EXPECT_EQ(d.bitfield, 0x80U);
}

TEST(PwdMirror, PlayerKillerStatusBits) {
  protocol::PublicWeenieDesc d;
  d.bitfield = 0x20 | 0x200000 | 0x2000000 | 0x4;
  const MirrorField pk = pwd_mirror_field(QualityKind::Int, 134);
  EXPECT_TRUE(apply_pwd_field(d, pk, int_value(8)));
  EXPECT_EQ(d.bitfield, 0x4U);
  EXPECT_TRUE(apply_pwd_field(d, pk, int_value(4)));
  EXPECT_EQ(d.bitfield, 0x24U);
  EXPECT_TRUE(apply_pwd_field(d, pk, int_value(32)));
  EXPECT_EQ(d.bitfield, 0x200004U);
  EXPECT_TRUE(apply_pwd_field(d, pk, int_value(64)));
  EXPECT_EQ(d.bitfield, 0x2000004U);
}

}  // namespace
}  // namespace ostrel::rules
