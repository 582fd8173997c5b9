#include <ostrel/primitives/asset.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

namespace ostrel::primitives {
namespace {

TEST(AssetSourceError, DisplayForms) {
  const DataId id{0x06020027};
  EXPECT_EQ(AssetSourceError::not_found(id).message(), "no such object: 0x06020027");
  EXPECT_EQ(AssetSourceError::malformed(id, "the header is short").message(),
            "object 0x06020027 is malformed: the header is short");
  const auto io = std::make_error_code(std::errc::io_error);
  EXPECT_EQ(AssetSourceError::io(id, io).message(),
            "i/o error reading 0x06020027: " + io.message());
  EXPECT_EQ(AssetSourceError::not_found(DataId{0x1234}).message(), "no such object: 0x00001234");
}

TEST(AssetSourceError, DiagnosticForms) {
  const DataId id{0x06020027};
  EXPECT_EQ(to_form(AssetSourceError::not_found(id)), "NotFound(DataId(0x06020027))");
  EXPECT_EQ(to_form(AssetSourceError::malformed(id, "short")),
            "Malformed { id: DataId(0x06020027), reason: \"short\" }");
}

TEST(ContainerEra, DiagnosticFormAndValues) {
  EXPECT_EQ(to_form(ContainerEra::Classic), "Classic");
  EXPECT_EQ(to_form(ContainerEra::Modern), "Modern");
  EXPECT_EQ(static_cast<int>(ContainerEra::Classic), 0);
  EXPECT_EQ(static_cast<int>(ContainerEra::Modern), 1);
}

TEST(AssetKind, NumbersTheTwentyTwoFamilies) {
  EXPECT_EQ(record_kind(AssetKind::Models), 0U);
  EXPECT_EQ(record_kind(AssetKind::Surfaces), 6U);
  EXPECT_EQ(record_kind(AssetKind::PhysicsScriptTables), 18U);
  EXPECT_EQ(record_kind(AssetKind::Landblocks), 19U);
  EXPECT_EQ(record_kind(AssetKind::Cells), 21U);
  EXPECT_EQ(kAssetKindCount, 22U);
}

TEST(MemoryAssetSource, ReadsExistsAndIteratesInAscendingOrder) {
  MemoryAssetSource source(ContainerEra::Modern);
  source.add(DataId{0x06000002}, 6, {2});
  source.add(DataId{0x01000001}, 1, {1});
  source.add(DataId{0x06000001}, 6, {1, 1}, ContainerEra::Classic);
  source.fail(DataId{0x06000003}, 6, AssetSourceError::malformed(DataId{0x06000003}, "bad"));

  EXPECT_EQ(source.read(DataId{0x06000002}), std::vector<std::uint8_t>{2});
  EXPECT_EQ(source.read(DataId{0x0600FFFF}).error(),
            AssetSourceError::not_found(DataId{0x0600FFFF}));
  EXPECT_EQ(source.read(DataId{0x06000003}).error().kind, AssetSourceError::Kind::Malformed);
  EXPECT_TRUE(source.exists(DataId{0x06000003}));
  EXPECT_FALSE(source.exists(DataId{0x0600FFFF}));

  const std::vector<DataId> sixes{DataId{0x06000001}, DataId{0x06000002}, DataId{0x06000003}};
  EXPECT_EQ(source.iter_type(6), sixes);
  EXPECT_EQ(source.iter_type(AssetKind::Surfaces), sixes);
  const AssetSource& shared = source;
  EXPECT_EQ(shared.iter_type(AssetKind::Surfaces), sixes);
  EXPECT_TRUE(source.iter_type(7).empty());

  EXPECT_EQ(source.container_era(), ContainerEra::Modern);
  EXPECT_EQ(source.container_era_of(DataId{0x06000001}), ContainerEra::Classic);
  EXPECT_EQ(source.container_era_of(DataId{0x7FFFFFFF}), ContainerEra::Modern);
}

}  // namespace
}  // namespace ostrel::primitives
