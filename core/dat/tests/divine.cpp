#include <ostrel/dat/divine.hpp>

#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

namespace {

using namespace ostrel::dat;
using divine::divine_type;
using divine::divine_type_in;
using ostrel::primitives::ContainerEra;
using ostrel::primitives::DataId;

TEST(Divine, KindsByIdRange) {
  struct Case {
    std::uint32_t id;
    DbType kind;
  };
  for (const auto& c : std::vector<Case>{
           {0x00000000, DbType::None},          {0x00000001, DbType::WeenieDef},
           {0x0000FFFF, DbType::WeenieDef},     {0x00010000, DbType::None},
           {0x01000000, DbType::GfxObj},        {0x0100FFFF, DbType::GfxObj},
           {0x01010000, DbType::None},          {0x07FFFFFF, DbType::RenderSurface},
           {0x0E000001, DbType::None},          {0x0E000005, DbType::None},
           {0x0E000007, DbType::ChatPoseTable}, {0x0E00000E, DbType::SpellTable},
           {0x0E000010, DbType::None},          {0x0E000018, DbType::XpTable},
           {0x0E000019, DbType::WCraftTable},   {0x0E00001D, DbType::ContractTable},
           {0x0E010005, DbType::QualityFilter}, {0x40000FFF, DbType::Font},
           {0x40001000, DbType::FontLocal},     {0x40FFFFFF, DbType::FontLocal},
           {0x41000000, DbType::StringState},   {0x42000000, DbType::None},
           {0x24123456, DbType::StringTable},   {0x19000001, DbType::RenderMesh},
           {0x130F0000, DbType::None},          {0x7FFFFFFF, DbType::DbProperties},
           {0xFFFF0001, DbType::None},          {0x80000000, DbType::None},
       }) {
    EXPECT_EQ(divine_type(DataId{c.id}), c.kind) << std::hex << c.id;
  }
}

TEST(Divine, ClassicOnlyIds) {
  EXPECT_EQ(divine_type_in(ContainerEra::Classic, DataId{0x0E000010}), DbType::QualityFilter);
  EXPECT_EQ(divine_type_in(ContainerEra::Classic, DataId{0x0E000017}), DbType::QualityFilter);
  EXPECT_EQ(divine_type_in(ContainerEra::Modern, DataId{0x0E000010}), DbType::None);
  EXPECT_EQ(divine_type_in(ContainerEra::Classic, DataId{0x130F0000}), DbType::Region);
  EXPECT_EQ(divine_type_in(ContainerEra::Modern, DataId{0x130F0000}), DbType::None);
  EXPECT_EQ(divine_type_in(ContainerEra::Classic, DataId{0x01000001}), DbType::GfxObj);
  EXPECT_EQ(divine_type_in(ContainerEra::Classic, DataId{0xFFFF0002}), DbType::None);
}

TEST(Divine, KindsPrintTheirNames) {
  using ostrel::primitives::to_form;
  EXPECT_EQ(to_form(DbType::RenderMesh), "RenderMesh");
  EXPECT_EQ(to_form(DbType::ContractTable), "ContractTable");
  EXPECT_EQ(to_form(static_cast<DbType>(50)), "DbType(50)");
  EXPECT_EQ(db_type_from(0x1000000F), std::nullopt);
  EXPECT_EQ(db_type_from(67), DbType::RenderMesh);
  EXPECT_EQ(db_type_from(0), std::nullopt);
}

}  // namespace
