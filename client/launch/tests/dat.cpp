#include "fixtures.hpp"

#include <ostrel/launch/dat.hpp>

#include <gtest/gtest.h>

namespace ostrel::launch {
namespace {

using primitives::ContainerEra;

TEST(DatKind, FromHeaderWordsAndItsText) {
  struct Case {
    std::uint32_t data_set;
    std::uint32_t subset;
    std::string_view text;
  };
  const Case cases[] = {
      {1, 0, "Portal"},
      // "HiFi" as four bytes in file order, read as a little-endian word.
      {1, 'H' | ('i' << 8) | ('F' << 16) | (static_cast<std::uint32_t>('i') << 24), "HighRes"},
      {1, 7, "Other { data_set: 1, subset: 7 }"},
      {2, 1, "Cell { region: 1 }"},
      {3, 0, "Local { language: 0 }"},
      {0, 0, "Other { data_set: 0, subset: 0 }"},
      {9, 4, "Other { data_set: 9, subset: 4 }"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DatKind::of(c.data_set, c.subset).text(), c.text);
  }
}

TEST(DatKind, EachRoleTakesOnlyItsOwnKind) {
  const DatKind portal = DatKind::of(1, 0);
  const DatKind cell = DatKind::of(2, 5);
  const DatKind local = DatKind::of(3, 9);
  const DatKind highres = DatKind::of(1, dat::kHighResSubset);
  const DatKind other = DatKind::of(1, 3);
  const DatKind kinds[] = {portal, cell, local, highres, other};
  const DatRole roles[] = {DatRole::Portal, DatRole::Cell, DatRole::Local, DatRole::HighRes};
  for (std::size_t k = 0; k < std::size(kinds); ++k) {
    for (std::size_t r = 0; r < std::size(roles); ++r) {
      EXPECT_EQ(kinds[k].fits(roles[r]), k == r) << kinds[k].text() << " " << role_name(roles[r]);
    }
  }
}

TEST(DatRole, NamesRoundTrip) {
  for (DatRole role : {DatRole::Portal, DatRole::Cell, DatRole::Local, DatRole::HighRes}) {
    EXPECT_EQ(parse_role(role_name(role)), role);
  }
  EXPECT_EQ(role_name(DatRole::HighRes), "highres");
  EXPECT_EQ(parse_role("Portal"), std::nullopt);
}

TEST(Reading, GivesTheIterationOrWhyTheFileDoesNotFit) {
  const dat::IterationSummary modern_cell{2, 1, 1, 982, ContainerEra::Modern};
  EXPECT_EQ(reading(DatRole::Cell, ContainerEra::Modern, modern_cell), 982u);
  EXPECT_EQ(reading(DatRole::Portal, ContainerEra::Modern, modern_cell).error(),
            "this is a Cell { region: 1 } file, not portal");
  EXPECT_EQ(reading(DatRole::Cell, ContainerEra::Classic, modern_cell).error(),
            "this is not the cell file from before Corvessa");
  const dat::IterationSummary classic_portal{1, 0, 102, 102, ContainerEra::Classic};
  EXPECT_EQ(reading(DatRole::Portal, ContainerEra::Classic, classic_portal), 102u);
  EXPECT_EQ(reading(DatRole::Portal, ContainerEra::Modern, classic_portal).error(),
            "this is a Portal file, not portal");
  const dat::DatResult<dat::IterationSummary> failed =
      std::unexpected(dat::DatError::bad_magic(0x1234));
  EXPECT_EQ(reading(DatRole::Local, ContainerEra::Modern, failed).error(),
            dat::DatError::bad_magic(0x1234).message());
}

TEST(Reading, ContainersWrittenToDisk) {
  launchtest::TempFolder folder;
  launchtest::write_bytes(folder / "p.dat", launchtest::modern_container(1, 0, 2072));
  launchtest::write_bytes(folder / "c.dat", launchtest::classic_container(true, 67));
  EXPECT_EQ(reading(DatRole::Portal, ContainerEra::Modern,
                    dat::DatFile::read_iterations(folder / "p.dat")),
            2072u);
  EXPECT_EQ(reading(DatRole::Cell, ContainerEra::Classic,
                    dat::DatFile::read_iterations(folder / "c.dat")),
            67u);
}

}  // namespace
}  // namespace ostrel::launch
