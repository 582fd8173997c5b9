#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

#include <unordered_set>

namespace ostrel::primitives {
namespace {

TEST(Ids, DiagnosticFormsArePaddedUpperCaseHex) {
  EXPECT_EQ(to_form(LandblockId{0x7F7F}), "LandblockId(0x7F7F)");
  EXPECT_EQ(to_form(LandblockId{0x0A}), "LandblockId(0x000A)");
  EXPECT_EQ(to_form(ObjectId{0x50000001}), "ObjectId(0x50000001)");
  EXPECT_EQ(to_form(DataId{0x1234}), "DataId(0x00001234)");
  EXPECT_EQ(to_form(CellId{0xA9B40022}), "CellId(0xA9B40022)");
  EXPECT_EQ(to_form(CellId{0xabcdef01}), "CellId(0xABCDEF01)");
}

TEST(Ids, DisplayFormsAreAlwaysEightDigits) {
  EXPECT_EQ(display(CellId{0x10100}), "0x00010100");
  EXPECT_EQ(display(DataId{0x06020027}), "0x06020027");
  EXPECT_EQ(display(DataId{0}), "0x00000000");
}

TEST(Ids, OrderAndHashAreByValue) {
  EXPECT_LT(DataId{1}, DataId{2});
  EXPECT_LT(CellId{0x7FFFFFFF}, CellId{0x80000000});
  std::unordered_set<ObjectId> set{ObjectId{5}};
  EXPECT_TRUE(set.contains(ObjectId{5}));
  EXPECT_FALSE(set.contains(ObjectId{6}));
}

TEST(Ids, CellSplitsIntoLandblockAndCellIndex) {
  const CellId cell{0xA9B40022};
  EXPECT_EQ(cell.landblock(), LandblockId{0xA9B4});
  EXPECT_EQ(cell.landblock().x(), 0xA9);
  EXPECT_EQ(cell.landblock().y(), 0xB4);
  EXPECT_EQ(cell.cell_index(), 0x0022);
}

}  // namespace
}  // namespace ostrel::primitives
