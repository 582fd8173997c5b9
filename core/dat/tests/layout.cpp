#include <ostrel/dat/btree.hpp>
#include <ostrel/dat/layout.hpp>

#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

#include "print.hpp"

#include "dat_builder.hpp"

namespace {

using namespace ostrel::dat;
using dattest::Bytes;
using ostrel::primitives::DataId;

TEST(Layout, BothEraConstantsFit) {
  EXPECT_TRUE(MODERN.fits());
  EXPECT_TRUE(CLASSIC.fits());
  EXPECT_EQ(MODERN.node_bytes(), 1716U);
  EXPECT_EQ(CLASSIC.node_bytes(), 984U);
}

TEST(Layout, MisfitsAreDetected) {
  struct Case {
    const char* name;
    void (*change)(ContainerLayout&);
  };
  const Case cases[] = {
      {"header too short", [](ContainerLayout& l) { l.header.bytes = 7; }},
      {"field past the header", [](ContainerLayout& l) { l.header.btree_root = 77; }},
      {"version past the header", [](ContainerLayout& l) { l.header.version_major = 70; }},
      {"entry field past the entry", [](ContainerLayout& l) { l.entry.date = 21; }},
      {"header past the prologue", [](ContainerLayout& l) { l.header.at = 1000; }},
      {"journal over the header", [](ContainerLayout& l) { l.transaction->at = 0x120; }},
      {"journal past the prologue", [](ContainerLayout& l) { l.transaction->at = 1000; }},
  };
  for (const auto& c : cases) {
    ContainerLayout layout = MODERN;
    c.change(layout);
    EXPECT_FALSE(layout.fits()) << c.name;
  }
  ContainerLayout after = MODERN;
  after.transaction->at = 0x140 + 80;
  EXPECT_TRUE(after.fits());
}

TEST(Layout, HeaderRoundTripsThroughEachLayout) {
  DiskFileInfo info;
  info.magic = kMagic;
  info.block_size = 1024;
  info.file_size = 0x400 + 5 * 1024;
  info.data_set = 3;
  info.data_subset = kHighResSubset;
  info.free_head = 0x800;
  info.free_tail = 0xC00;
  info.free_count = 2;
  info.btree_root = 0x400;
  info.young_lru = 9;
  info.old_lru = 10;
  info.use_lru = true;
  info.master_map_id = 0x0E000001;
  info.eng_pack_vnum = -7;
  info.game_pack_vnum = 12;
  info.version_major = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  info.version_minor = 99;
  Bytes modern(80, 0);
  info.write_as(modern, MODERN);
  // The high-resolution mark as the file holds it.
  EXPECT_EQ(Bytes(modern.begin() + 16, modern.begin() + 20), (Bytes{0x48, 0x69, 0x46, 0x69}));
  auto parsed = DiskFileInfo::parse_as(modern, MODERN);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->info, info);
  EXPECT_EQ(parsed->iteration, std::nullopt);

  // The classic layout keeps only its own fields; the others read as zero (data_set from the
  // block size).
  Bytes classic(44, 0);
  info.write_as(classic, CLASSIC);
  auto back = DiskFileInfo::parse_as(classic, CLASSIC).value();
  EXPECT_EQ(back.info.btree_root, info.btree_root);
  EXPECT_EQ(back.info.free_count, 2U);
  EXPECT_EQ(back.info.data_set, 1U);
  EXPECT_EQ(back.info.data_subset, 0U);
  EXPECT_FALSE(back.info.use_lru);
  EXPECT_EQ(back.iteration, 0U);

  // Any non-zero use_lru byte is true.
  modern[44] = 0x80;
  EXPECT_TRUE(DiskFileInfo::parse_as(modern, MODERN).value().info.use_lru);
}

TEST(Layout, EntriesAndNodesRoundTrip) {
  const BtEntry entry{1, DataId{0x06001234}, 0x1400, 77, 1700000000, 5};
  for (const auto* layout : {&MODERN, &CLASSIC}) {
    Bytes bytes(layout->entry.bytes, 0);
    entry.write_as(bytes, layout->entry);
    const auto back = BtEntry::parse_as(bytes, layout->entry);
    EXPECT_EQ(back.id, entry.id);
    EXPECT_EQ(back.offset, entry.offset);
    EXPECT_EQ(back.size, entry.size);
    if (layout == &MODERN) {
      EXPECT_EQ(back, entry);
    } else {
      EXPECT_EQ(back.bits, 0U);
      EXPECT_EQ(back.date, 0U);
    }
  }
  BtNode node;
  node.branches[0] = 0x400;
  node.branches[61] = 0x800;
  for (std::uint32_t i = 0; i < 61; ++i) {
    node.entries.push_back({0, DataId{i}, 0x400, i, 0, 0});
  }
  const Bytes bytes = node.write_as(MODERN.entry);
  ASSERT_EQ(bytes.size(), 1716U);
  EXPECT_EQ(BtNode::parse_as(bytes, MODERN.entry, 0x400).value(), node);
  Bytes overfull = bytes;
  overfull[248] = 62;
  EXPECT_EQ(BtNode::parse_as(overfull, MODERN.entry, 0x400).error(),
            DatError::node_overfull(0x400, 62));
}

TEST(Layout, ErrorFormsAndTexts) {
  using ostrel::primitives::to_form;
  EXPECT_EQ(to_form(DatError::chain_short(10, DataId{0x06000001})),
            "ChainShort { missing: 10, id: DataId(0x06000001) }");
  EXPECT_EQ(to_form(DatError::block_outside(0x200)), "BlockOutside { offset: 0x00000200 }");
  EXPECT_EQ(to_form(DatError::layout_misfit()), "LayoutMisfit");
  EXPECT_EQ(DatError::not_found(DataId{0x0E00000E}).message(), "DataId(0x0E00000E) not found");
  EXPECT_EQ(DatError::too_large(70000, DataId{2}).message(),
            "DataId(0x00000002) declares 70000 bytes, more than the file's blocks can hold");
  EXPECT_EQ(DatError::node_loop(0x400).message(),
            "the walk from 0x00000400 loops back on a block it has passed");
  EXPECT_EQ(DatError::walk_cycle(0x400).message(),
            "the b-tree walk from 0x00000400 did not terminate; the directory has a cycle");
  EXPECT_EQ(DatError::read_only_install("/games/data/portal.dat").message(),
            "/games/data/portal.dat is in a read-only retail install; write to a disposable copy "
            "instead");
  EXPECT_EQ(DatError::journal_magic(0x1234).message(),
            "transaction journal magic 0x1234, expected 0x4C50");
  EXPECT_EQ(DatError::bad_file_size(0x1234, 0x400).message(),
            "file size 0x1234 is not 0x400 plus a whole number of 0x400 blocks");
  EXPECT_EQ(DatError::io_error(unexpected_eof()).message(), "i/o error: unexpected end of file");
  EXPECT_EQ(DatError::trailing(4).message(),
            "decoder stopped 4 bytes before the end of the payload");
  EXPECT_EQ(DatError::overrun(4).message(), "decoder read 4 bytes past the end of the payload");
  EXPECT_EQ(DatError::compressed(DataId{1}).message(),
            "DataId(0x00000001) is zlib-compressed, which this reader does not implement");
}

}  // namespace
