#include <ostrel/assets/mappings.hpp>

#include "table_bytes.hpp"

#include <gtest/gtest.h>

namespace ostrel::assets {
namespace {

using test::Bytes;

TEST(EnumMapper, NamesInFileOrder) {
  Bytes b;
  b.u32(0x22000010).u32(0x22000001).u8(2).compressed(2);
  b.u32(7).archive_string("Seven").u32(3).archive_string("Three");
  auto mapper = EnumMapper::decode_payload_in(ContainerEra::Classic, DataId{0x22000010}, b.span());
  ASSERT_TRUE(mapper) << mapper.error().message();
  EXPECT_EQ(mapper->base_emp_did, DataId{0x22000001});
  ASSERT_EQ(mapper->id_to_string.size(), 2U);
  EXPECT_EQ(mapper->id_to_string[0], std::pair(7U, std::string("Seven")));
}

TEST(EnumMapper, BucketIndexOfTwentyThreeIsRefused) {
  Bytes b;
  b.u32(0x22000010).u32(0).u8(23).compressed(0);
  auto mapper = EnumMapper::decode_payload(DataId{0x22000010}, b.span());
  ASSERT_FALSE(mapper);
  EXPECT_EQ(mapper.error().message(), "hash-table bucket-size index 23 is 23 or more");
}

Bytes did_mapper(std::uint32_t id,
                 const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ids) {
  Bytes b;
  b.u32(id).u8(0).compressed(static_cast<std::uint32_t>(ids.size()));
  for (const auto& [key, value] : ids) {
    b.u32(key).u32(value);
  }
  b.u8(0).compressed(1).u32(1).archive_string("one");
  b.u8(0).compressed(0);
  b.u8(0).compressed(0);
  return b;
}

TEST(DidMapper, FourTablesAndTheDualForm) {
  const Bytes b = did_mapper(0x25000003, {{1, 0x0E000001}, {1, 0x0E000002}});
  auto mapper = DidMapper::decode_payload(DataId{0x25000003}, b.span());
  ASSERT_TRUE(mapper) << mapper.error().message();
  EXPECT_EQ(mapper->enum_to_id.size(), 2U);
  EXPECT_EQ(mapper->enum_to_name.at(0).second, "one");
  EXPECT_TRUE(mapper->enum_to_id_internal.empty());
  auto dual = DualDidMapper::decode_payload_in(ContainerEra::Modern, DataId{0x25000003}, b.span());
  ASSERT_TRUE(dual);
  EXPECT_EQ(dual->mapper, *mapper);
  auto wrong = DualDidMapper::decode_payload(DataId{0x25000004}, b.span());
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().kind, AssetError::Kind::IdMismatch);
}

TEST(DidMapper, AllEmpty) {
  Bytes b;
  b.u32(0x25000001).u8(0).compressed(0).u8(0).compressed(0).u8(0).compressed(0).u8(0).compressed(0);
  auto mapper = DidMapper::decode_payload(DataId{0x25000001}, b.span());
  ASSERT_TRUE(mapper);
  EXPECT_TRUE(mapper->enum_to_id.empty() && mapper->enum_to_name.empty() &&
              mapper->enum_to_id_internal.empty() && mapper->enum_to_name_internal.empty());
}

std::vector<std::uint8_t> owned(const Bytes& b) {
  return b.data;
}

TEST(DidByEnum, TwoLevelsFirstEntryWins) {
  primitives::MemoryAssetSource source;
  source.add(DataId{0x25000000}, 38,
             owned(did_mapper(0x25000000, {{5, 0x25000009}, {5, 0x2500000A}, {6, 0x2500000A}})));
  source.add(DataId{0x25000009}, 38, owned(did_mapper(0x25000009, {{2, 0x0E000004}, {3, 0}})));
  source.add(DataId{0x2500000A}, 38, owned(did_mapper(0x2500000A, {{2, 0x0E000099}})));
  EXPECT_EQ(did_by_enum(source, 5, 2), DataId{0x0E000004});
  EXPECT_EQ(did_by_enum(source, 6, 2), DataId{0x0E000099});
  // Mapped to 0, not listed, no such outer value.
  EXPECT_EQ(did_by_enum(source, 5, 3), std::nullopt);
  EXPECT_EQ(did_by_enum(source, 5, 4), std::nullopt);
  EXPECT_EQ(did_by_enum(source, 7, 2), std::nullopt);
}

TEST(DidByEnum, MissingOrDamagedRootGivesNone) {
  primitives::MemoryAssetSource empty;
  EXPECT_EQ(did_by_enum(empty, 5, 2), std::nullopt);

  primitives::MemoryAssetSource spare;
  auto bytes = owned(did_mapper(0x25000000, {{5, 0x25000009}}));
  bytes.push_back(0);
  spare.add(DataId{0x25000000}, 38, bytes);
  spare.add(DataId{0x25000009}, 38, owned(did_mapper(0x25000009, {{2, 0x0E000004}})));
  EXPECT_EQ(did_by_enum(spare, 5, 2), std::nullopt);

  // A second mapper that declares another id.
  primitives::MemoryAssetSource misfiled;
  misfiled.add(DataId{0x25000000}, 38, owned(did_mapper(0x25000000, {{5, 0x25000009}})));
  misfiled.add(DataId{0x25000009}, 38, owned(did_mapper(0x25000008, {{2, 0x0E000004}})));
  EXPECT_EQ(did_by_enum(misfiled, 5, 2), std::nullopt);
}

Bytes quality_filter(std::size_t lists) {
  Bytes b;
  b.u32(0x0E010001);
  for (std::size_t i = 0; i < lists; ++i) {
    b.u32(1);
  }
  for (std::size_t i = 0; i < lists; ++i) {
    b.u32(static_cast<std::uint32_t>(100 + i));
  }
  b.u32(1).u32(1).u32(0).u32(7).u32(2);
  return b;
}

TEST(QualityFilter, ModernEightListsClassicSeven) {
  auto modern = QualityFilter::decode_payload_in(ContainerEra::Modern, DataId{0x0E010001},
                                                 quality_filter(8).span());
  ASSERT_TRUE(modern) << modern.error().message();
  EXPECT_EQ(modern->property_lists[1], std::vector<std::uint32_t>{101});
  EXPECT_EQ(modern->property_lists[7], std::vector<std::uint32_t>{107});
  EXPECT_TRUE(modern->allows_int(100));
  EXPECT_FALSE(modern->allows_int(101));

  auto classic = QualityFilter::decode_payload_in(ContainerEra::Classic, DataId{0x0E010001},
                                                  quality_filter(7).span());
  ASSERT_TRUE(classic) << classic.error().message();
  EXPECT_TRUE(classic->property_lists[1].empty());
  EXPECT_EQ(classic->property_lists[2], std::vector<std::uint32_t>{101});
  EXPECT_EQ(classic->property_lists[7], std::vector<std::uint32_t>{106});
  EXPECT_TRUE(classic->allows_int(100));
}

TEST(QualityFilter, VitalsComeFromAttributeListOneOnly) {
  auto filter = QualityFilter::decode_payload(DataId{0x0E010001}, quality_filter(8).span());
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->attribute_lists[0], std::vector<std::uint32_t>{7});
  EXPECT_EQ(filter->attribute_lists[1], std::vector<std::uint32_t>{2});
  EXPECT_TRUE(filter->allows_attribute_2nd(2));
  EXPECT_FALSE(filter->allows_attribute_2nd(7));
  QualityFilter none;
  EXPECT_FALSE(none.allows_int(0));
}

void node(Bytes& b, std::string_view name, std::uint32_t id, std::uint32_t children) {
  b.scrambled(name).u32(id).u32(children);
}

TEST(ObjectHierarchy, PreOrderTree) {
  Bytes b;
  b.u32(0x0E00000D);
  node(b, "Root", 1, 2);
  node(b, "First", 2, 1);
  node(b, "Grandchild", 3, 0);
  node(b, "Second", 4, 0);
  auto tree = ObjectHierarchy::decode_payload(DataId{0x0E00000D}, b.span());
  ASSERT_TRUE(tree) << tree.error().message();
  ASSERT_EQ(tree->nodes.size(), 4U);
  EXPECT_EQ(tree->nodes[0].name, "Root");
  EXPECT_EQ(tree->nodes[0].children, (std::vector<std::uint32_t>{1, 3}));
  EXPECT_EQ(tree->nodes[1].children, std::vector<std::uint32_t>{2});
  EXPECT_EQ(tree->nodes[2].name, "Grandchild");
  EXPECT_EQ(tree->nodes[3].id, 4U);
}

TEST(ObjectHierarchy, LoneRoot) {
  Bytes b;
  b.u32(0x0E00000D);
  node(b, "Root", 1, 0);
  auto tree = ObjectHierarchy::decode_payload(DataId{0x0E00000D}, b.span());
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->nodes.size(), 1U);
}

TEST(ObjectHierarchy, ChildCountBeyondTheBytesLeftFailsAtOnce) {
  Bytes b;
  b.u32(0x0E00000D);
  node(b, "Root", 1, 0xFFFFFFFF);
  b.zeros(10);
  auto tree = ObjectHierarchy::decode_payload(DataId{0x0E00000D}, b.span());
  ASSERT_FALSE(tree);
  EXPECT_EQ(tree.error().message(), "decoder read 4294967285 bytes past the end of the payload");
}

TEST(ObjectHierarchy, WaitingEntriesAreBoundedByTheBytesLeft) {
  // Every node asks for almost as many children as bytes remain: each count alone fits,
  // but together they would pile up far more waiting entries than the payload could hold.
  Bytes b;
  b.u32(0x0E00000D);
  node(b, "", 1, 100);
  node(b, "", 2, 90);
  b.zeros(100);
  auto tree = ObjectHierarchy::decode_payload(DataId{0x0E00000D}, b.span());
  ASSERT_FALSE(tree);
  EXPECT_EQ(tree.error().dat.kind, dat::DatError::Kind::Overrun);
}

}  // namespace
}  // namespace ostrel::assets
