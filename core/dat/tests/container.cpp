#include <ostrel/dat/container.hpp>
#include <ostrel/dat/iteration.hpp>

#include <gtest/gtest.h>

#include "print.hpp"

#include <fstream>
#include <memory>

#include "dat_builder.hpp"
#include "temp_folder.hpp"

namespace {

using namespace ostrel::dat;
using dattest::Bytes;
using dattest::Era;
using dattest::RawDat;
using ostrel::primitives::DataId;

DatResult<DatFile> open_bytes(const Bytes& bytes) {
  return DatFile::from_storage("memory.dat", std::make_shared<MemoryFile>(bytes));
}

Bytes read_ok(const DatFile& file, std::uint32_t id) {
  auto bytes = file.read(DataId{id});
  EXPECT_TRUE(bytes.has_value()) << (bytes ? "" : bytes.error().message());
  return bytes.value_or(Bytes{});
}

TEST(Container, ReadsRecordsOfBothLayouts) {
  for (Era era : {Era::Modern, Era::Classic}) {
    for (std::uint32_t block : {8U, 64U, 256U, 1024U}) {
      SCOPED_TRACE(testing::Message() << "block " << block << " modern " << (era == Era::Modern));
      RawDat dat(era, block);
      const Bytes small = dattest::bytes_of("ABC");
      const Bytes exact = dattest::pattern(block - 4, 1);
      const Bytes large = dattest::pattern(40000, 2);
      const Bytes scattered = dattest::pattern(5 * block, 3);
      dat.add(0x01000001, small);
      dat.add(0x01000002, exact);
      dat.add(0x06000003, large);
      dat.add(0x0A000004, scattered, /*scattered=*/true);
      dat.add(0x0D000005, {});
      auto file = open_bytes(dat.finish());
      ASSERT_TRUE(file.has_value()) << file.error().message();
      EXPECT_EQ(file->era(), era == Era::Modern ? ContainerEra::Modern : ContainerEra::Classic);
      EXPECT_EQ(read_ok(*file, 0x01000001), small);
      EXPECT_EQ(read_ok(*file, 0x01000002), exact);
      EXPECT_EQ(read_ok(*file, 0x06000003), large);
      EXPECT_EQ(read_ok(*file, 0x0A000004), scattered);
      EXPECT_EQ(read_ok(*file, 0x0D000005), Bytes{});
      EXPECT_EQ(file->read(DataId{0x01000003}).error(), DatError::not_found(DataId{0x01000003}));
    }
  }
}

// A chain made of runs of contiguous blocks, one to 40 long, each run placed before the one
// it follows, so that the reader meets a break after every run length and each of its
// batch sizes; read from memory and from a file.
TEST(Container, ReadsChainsOfContiguousRunsBrokenAfterEveryLength) {
  for (std::uint32_t block : {8U, 64U, 256U}) {
    SCOPED_TRACE(testing::Message() << "block " << block);
    std::vector<std::size_t> runs;
    for (std::size_t length = 1; length <= 40; ++length) {
      runs.push_back(length);
    }
    runs.push_back(1);
    std::size_t count = 0;
    for (std::size_t length : runs) {
      count += length;
    }
    // Run k starts where the runs after it end, so that every run is followed in the file
    // by its predecessor in the chain.
    std::vector<std::size_t> order;
    std::size_t end = count;
    for (std::size_t length : runs) {
      for (std::size_t i = 0; i < length; ++i) {
        order.push_back(end - length + i);
      }
      end -= length;
    }
    RawDat dat(Era::Modern, block);
    // The last block holds half a payload.
    const Bytes data = dattest::pattern((count - 1) * (block - 4) + (block - 4) / 2, 9);
    dat.add(0x06000001, data, order);
    const Bytes& bytes = dat.finish();
    auto memory = open_bytes(bytes);
    ASSERT_TRUE(memory.has_value()) << memory.error().message();
    EXPECT_EQ(read_ok(*memory, 0x06000001), data);
    dattest::TempFolder folder;
    std::ofstream(folder / "runs.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    auto file = DatFile::open(folder / "runs.dat");
    ASSERT_TRUE(file.has_value()) << file.error().message();
    EXPECT_EQ(read_ok(*file, 0x06000001), data);
  }
}

TEST(Container, LooksUpThroughADeepTree) {
  for (Era era : {Era::Modern, Era::Classic}) {
    RawDat dat(era, 256);
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 0; i < 5000; ++i) {
      ids.push_back(0x01000000 + i * 7);
    }
    for (auto id : ids) {
      dat.add(id, dattest::pattern(id % 300, id));
    }
    auto file = open_bytes(dat.finish());
    ASSERT_TRUE(file.has_value()) << file.error().message();
    ASSERT_EQ(file->dir().entries.size(), ids.size());
    EXPECT_GT(file->node_offsets().size(), 80U);
    std::vector<DataId> expected;
    for (auto id : ids) {
      expected.push_back(DataId{id});
    }
    EXPECT_EQ(file->ids(), expected);
    for (std::uint32_t id : {ids.front(), ids[2500], ids.back()}) {
      EXPECT_EQ(read_ok(*file, id), dattest::pattern(id % 300, id));
      EXPECT_TRUE(file->contains(DataId{id}));
      EXPECT_FALSE(file->contains(DataId{id + 1}));
    }
  }
}

TEST(Container, ParsesModernHeaderFieldsAndClassicIteration) {
  RawDat modern(Era::Modern, 1024);
  modern.data_set = 3;
  modern.data_subset = 0x69466948;
  modern.add(0x21000001, dattest::bytes_of("x"));
  auto file = open_bytes(modern.finish());
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->header().data_set, 3U);
  EXPECT_EQ(file->header().data_subset, kHighResSubset);
  EXPECT_EQ(file->header_iteration(), std::nullopt);

  for (auto [block, data_set] : {std::pair{256U, 2U}, std::pair{1024U, 1U}}) {
    RawDat classic(Era::Classic, block);
    classic.classic_iteration = 1234;
    auto opened = open_bytes(classic.finish());
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->header().data_set, data_set);
    EXPECT_EQ(opened->header_iteration(), 1234U);
  }
}

TEST(Container, RecognisesTheEraByMagic) {
  // Neither magic: the error names what the modern position holds.
  RawDat dat(Era::Modern, 256);
  dat.finish();
  dat.put(0x140, 0x1234);
  EXPECT_EQ(open_bytes(dat.bytes).error(), DatError::bad_magic(0x1234));
  EXPECT_EQ(open_bytes(dat.bytes).error().message(), "header magic 0x1234, expected 0x5442");

  // A right modern magic with a bad block size is refused without trying the classic layout.
  for (std::uint32_t bad : {6U, 0x102U}) {
    RawDat broken(Era::Modern, 256);
    broken.finish();
    broken.put(0x144, bad);
    EXPECT_EQ(open_bytes(broken.bytes).error(), DatError::bad_block_size(bad));
  }
  EXPECT_EQ(DatError::bad_block_size(0x102).message(),
            "header block size 0x102 is not a positive multiple of 4");

  // A file too short for the modern header is an i/o error.
  Bytes tiny(399, 0);
  EXPECT_EQ(open_bytes(tiny).error().kind, DatError::Kind::Io);
}

// One damaged container per row: each is refused with its error, never read out of bounds.
TEST(Container, RefusesDamagedContainers) {
  using Expect = std::function<DatError(const RawDat&)>;
  struct Case {
    const char* name;
    Era era;
    std::function<void(RawDat&)> damage;
    Expect expected;        // computed from the damaged file, whose offsets the builder chose
    std::uint32_t read_id;  // 0: the open fails; else the open works and reading this id fails
  };
  auto first_block = [](const RawDat& d) { return d.records[0].offset; };
  auto only_entry = [](const RawDat& d, std::uint32_t size, std::uint32_t bits = 0) {
    return std::vector<dattest::RawEntry>{{0x01000001, d.records[0].offset, size, bits}};
  };
  const auto record = dattest::pattern(3000, 9);
  const std::vector<Case> cases = {
      {"root listed as its own child", Era::Modern,
       [&](RawDat& d) { d.rewrite_node(d.root, only_entry(d, 3000), {d.root, d.root}); },
       [](const RawDat& d) { return DatError::node_loop(d.root); }, 0},
      {"child node in the prologue", Era::Modern,
       [&](RawDat& d) { d.rewrite_node(d.root, only_entry(d, 3000), {0x200, 0x200}); },
       [](const RawDat&) { return DatError::block_outside(0x200); }, 0},
      {"child node off a block boundary", Era::Classic,
       [&](RawDat& d) { d.rewrite_node(d.root, only_entry(d, 3000), {0x402, 0x402}); },
       [](const RawDat&) { return DatError::block_outside(0x402); }, 0},
      {"root past the end of the file", Era::Modern,
       [](RawDat& d) { d.put(d.root_field(), 0x7FFFFF00); },
       [](const RawDat&) { return DatError::block_outside(0x7FFFFF00); }, 0},
      {"over-full node", Era::Modern,
       [&](RawDat& d) { d.rewrite_node(d.root, only_entry(d, 3000), {}, 62); },
       [](const RawDat& d) { return DatError::node_overfull(d.root, 62); }, 0},
      {"over-full node with a huge count", Era::Classic,
       [&](RawDat& d) { d.rewrite_node(d.root, only_entry(d, 3000), {}, 0xFFFFFFFF); },
       [](const RawDat& d) { return DatError::node_overfull(d.root, 0xFFFFFFFF); }, 0},
      {"block size beyond the file", Era::Classic,
       [](RawDat& d) { d.put(d.header_at() + 4, 0x40000000); },
       [](const RawDat& d) { return DatError::block_outside(d.root); }, 0},
      {"huge record size", Era::Modern,
       [&](RawDat& d) { d.rewrite_node(d.root, only_entry(d, 0xFFFFFFF0), {}); },
       [](const RawDat&) { return DatError::too_large(0xFFFFFFF0, DataId{0x01000001}); },
       0x01000001},
      {"huge size behind a header claiming a huge file", Era::Modern,
       [&](RawDat& d) {
         d.put(d.file_size_field(), 0xFFFFFC00);
         d.rewrite_node(d.root, only_entry(d, 0x40000000), {});
       },
       [](const RawDat&) { return DatError::too_large(0x40000000, DataId{0x01000001}); },
       0x01000001},
      {"free block inside a chain", Era::Modern,
       [](RawDat& d) {
         const std::uint32_t second = d.next_of(d.records[0].offset);
         d.put(second, d.next_of(second) | 0x80000000);
       },
       [](const RawDat& d) {
         return DatError::free_block_in_chain(DataId{0x01000001}, d.next_of(d.records[0].offset));
       },
       0x01000001},
      {"chain pointer into the prologue", Era::Classic,
       [](RawDat& d) { d.put(d.records[0].offset, 0x100); },
       [](const RawDat&) { return DatError::block_outside(0x100); }, 0x01000001},
      {"chain pointer past the end", Era::Modern,
       [](RawDat& d) { d.put(d.records[0].offset, static_cast<std::uint32_t>(d.bytes.size())); },
       [](const RawDat& d) {
         return DatError::block_outside(static_cast<std::uint32_t>(d.bytes.size()));
       },
       0x01000001},
      {"chain pointer off a block boundary", Era::Modern,
       [](RawDat& d) { d.put(d.records[0].offset, d.records[0].offset + 4); },
       [=](const RawDat& d) { return DatError::block_outside(first_block(d) + 4); }, 0x01000001},
      {"chain ends early", Era::Modern, [](RawDat& d) { d.put(d.next_of(d.records[0].offset), 0); },
       [](const RawDat&) { return DatError::chain_short(3000 - 2 * 252, DataId{0x01000001}); },
       0x01000001},
      {"record stored compressed", Era::Modern,
       [&](RawDat& d) { d.rewrite_node(d.root, only_entry(d, 3000, 1), {}); },
       [](const RawDat&) { return DatError::compressed(DataId{0x01000001}); }, 0x01000001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawDat dat(c.era, 256);
    dat.add(0x01000001, record);
    dat.finish();
    c.damage(dat);
    const DatError expected = c.expected(dat);
    auto file = open_bytes(dat.bytes);
    if (c.read_id == 0) {
      ASSERT_FALSE(file.has_value());
      EXPECT_EQ(file.error(), expected) << file.error().message();
    } else {
      ASSERT_TRUE(file.has_value()) << file.error().message();
      auto read = file->read(DataId{c.read_id});
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error(), expected) << read.error().message();
    }
  }
}

TEST(Container, ChainErrorsNameTheRecordAndOffset) {
  EXPECT_EQ(DatError::chain_short(10, DataId{0x0600ABCD}).message(),
            "block chain for DataId(0x0600ABCD) ended 10 bytes early");
  EXPECT_EQ(DatError::free_block_in_chain(DataId{1}, 0x1400).message(),
            "block chain for DataId(0x00000001) walked into a free block at 0x00001400");
  EXPECT_EQ(DatError::block_outside(0x200).message(),
            "block offset 0x00000200 lies outside the file");
  EXPECT_EQ(DatError::node_overfull(0x400, 62).message(),
            "b-tree node at 0x00000400 declares 62 entries (max 61)");
  EXPECT_EQ(DatError::id_mismatch(DataId{0x01000002}, DataId{0x01000001}).message(),
            "payload declares id 0x01000001, directory says 0x01000002");
}

TEST(Container, SizeZeroReadsEmptyAndOffsetZeroIsShort) {
  RawDat dat(Era::Modern, 256);
  dat.finish();
  dat.rewrite_node(dat.root, {{0x01000001, 0, 0}, {0x01000002, 0, 5}, {0x01000003, 0x12345, 0}},
                   {});
  auto file = open_bytes(dat.bytes);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(read_ok(*file, 0x01000001), Bytes{});
  EXPECT_EQ(read_ok(*file, 0x01000003), Bytes{});
  EXPECT_EQ(file->read(DataId{0x01000002}).error(), DatError::chain_short(5, DataId{0x01000002}));
}

TEST(Container, CrossLinkedAndLoopedChainsStayBounded) {
  RawDat dat(Era::Modern, 64);
  const auto data = dattest::pattern(600, 4);
  dat.add(0x01000001, data);
  dat.finish();
  // A second record starting inside the first one's chain, and a third whose chain loops on
  // one block: both read without running past the file or their size.
  const std::uint32_t second = dat.next_of(dat.records[0].offset);
  const std::uint32_t loop = dat.new_block();
  dat.put(loop, loop);
  const std::uint32_t root = dat.node({{0x01000001, dat.records[0].offset, 600},
                                       {0x01000002, second, 600 - 60},
                                       {0x01000003, loop, 60 * 3}});
  dat.root = root;
  dat.write_header();
  auto file = open_bytes(dat.bytes);
  ASSERT_TRUE(file.has_value()) << file.error().message();
  EXPECT_EQ(read_ok(*file, 0x01000002), Bytes(data.begin() + 60, data.end()));
  EXPECT_EQ(read_ok(*file, 0x01000003).size(), 180U);
}

TEST(Container, IdMetTwiceKeepsTheEntryMetLast) {
  RawDat dat(Era::Modern, 256);
  const std::uint32_t a = dat.chain(dattest::bytes_of("first"));
  const std::uint32_t b = dat.chain(dattest::bytes_of("second"));
  const std::uint32_t left = dat.node({{0x01000001, a, 5}});
  const std::uint32_t right = dat.node({{0x01000001, b, 6}});
  dat.root = dat.node({{0x01000002, a, 5}}, {left, right});
  dat.write_header();
  auto file = open_bytes(dat.bytes);
  ASSERT_TRUE(file.has_value()) << file.error().message();
  ASSERT_EQ(file->dir().entries.size(), 2U);
  EXPECT_EQ(read_ok(*file, 0x01000001), dattest::bytes_of("second"));
  EXPECT_EQ(file->node_offsets(), (std::vector<std::uint32_t>{dat.root, left, right}));
}

TEST(Container, NodesSharingBlocksCannotMultiplyEntries) {
  // Three leaves whose first blocks differ but whose chains all run on into one shared
  // block: more nodes than the file's blocks could hold apart, so the walk refuses rather
  // than list the same entries again and again.
  RawDat dat(Era::Modern, 1024);
  std::vector<dattest::RawEntry> full;
  for (std::uint32_t i = 0; i < 61; ++i) {
    full.push_back({0x01000000 + i, 0, 0});
  }
  const std::uint32_t leaf = dat.node(full);
  std::vector<std::uint32_t> branches{leaf};
  for (int copy = 0; copy < 2; ++copy) {
    const std::uint32_t block = dat.new_block();
    std::copy_n(dat.bytes.begin() + leaf, 1024, dat.bytes.begin() + block);
    branches.push_back(block);
  }
  dat.root = dat.node({{0x02000000, 0, 0}, {0x03000000, 0, 0}}, branches);
  dat.write_header();
  auto file = open_bytes(dat.bytes);
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error(), DatError::node_loop(branches[2]));
}

struct LayeredFixture {
  DatFile base;
  std::shared_ptr<Layer> overlay;
  std::shared_ptr<Layer> client;
};

LayeredFixture layered_fixture() {
  RawDat base(Era::Modern, 256);
  base.add(0x01000001, dattest::bytes_of("base-1"));
  base.add(0x01000002, dattest::bytes_of("base-2"));
  base.add(0x01000003, dattest::bytes_of("base-3"));
  base.add(0xFFFF0001, dattest::iteration_record(1, {7}));
  RawDat overlay(Era::Modern, 256);
  overlay.add(0x01000002, dattest::bytes_of("over-2"));
  overlay.add(0x01000009, dattest::bytes_of("over-9"));
  RawDat client(Era::Modern, 256);
  client.add(0x01000001, dattest::bytes_of("client-1"));
  client.add(0x01000005, dattest::bytes_of("client-5"));
  client.add(0xFFFF0001, dattest::iteration_record(1, {99}));
  auto open = [](RawDat& d) { return open_bytes(d.finish()).value(); };
  LayeredFixture f{open(base), std::make_shared<Layer>(open(overlay)),
                   std::make_shared<Layer>(open(client))};
  f.overlay->tombstones = {DataId{0x01000003}};
  f.overlay->iterations = {7, 8};
  return f;
}

TEST(Container, LayersServeBeforeTheBaseDirectory) {
  auto f = layered_fixture();
  const DatFile file = f.base.with_client_layer(f.client).layered(f.overlay);
  EXPECT_EQ(read_ok(file, 0x01000001), dattest::bytes_of("client-1"));
  EXPECT_EQ(read_ok(file, 0x01000002), dattest::bytes_of("over-2"));
  EXPECT_EQ(read_ok(file, 0x01000005), dattest::bytes_of("client-5"));
  EXPECT_EQ(read_ok(file, 0x01000009), dattest::bytes_of("over-9"));
  EXPECT_EQ(f.overlay->served.load(), 2U);
  EXPECT_EQ(f.client->served.load(), 2U);

  // The hidden id.
  EXPECT_EQ(file.read(DataId{0x01000003}).error(), DatError::not_found(DataId{0x01000003}));
  EXPECT_EQ(f.overlay->hidden.load(), 1U);
  EXPECT_FALSE(file.entry(DataId{0x01000003}).has_value());
  EXPECT_FALSE(file.world_contains(DataId{0x01000003}));

  // The client layer's own ids are found but are not the world's.
  EXPECT_TRUE(file.contains(DataId{0x01000005}));
  EXPECT_FALSE(file.world_contains(DataId{0x01000005}));
  EXPECT_TRUE(file.world_contains(DataId{0x01000009}));

  EXPECT_EQ(file.ids(),
            (std::vector<DataId>{DataId{0x01000001}, DataId{0x01000002}, DataId{0x01000005},
                                 DataId{0x01000009}, DataId{0xFFFF0001}}));
  auto stream = file.iter_entries();
  std::vector<std::uint32_t> sizes;
  while (auto next = stream.next()) {
    sizes.push_back(next->second.size);
  }
  EXPECT_EQ(sizes, (std::vector<std::uint32_t>{8, 6, 8, 6, 8}));

  // The iteration list: the overlay's merged list when layered, the container's own in base.
  EXPECT_EQ(file.iteration_list().value(), (std::vector<std::int32_t>{7, 8}));
  EXPECT_EQ(file.base().iteration_list().value(), (std::vector<std::int32_t>{7}));
  EXPECT_EQ(file.without_overlay().iteration_list().value(), (std::vector<std::int32_t>{7}));
  EXPECT_TRUE(file.base().shares_directory_with(f.base));
}

TEST(Container, IterationsOfReadsTheHeaderAndAFewNodes) {
  RawDat modern(Era::Modern, 256);
  for (std::uint32_t i = 0; i < 300; ++i) {
    modern.add(0x01000000 + i, dattest::bytes_of("r"));
  }
  modern.data_set = 1;
  modern.add(0xFFFF0001, dattest::iteration_record(5, {0xFFFFFFFC, 10, 3}));
  auto file = open_bytes(modern.finish());
  ASSERT_TRUE(file.has_value());
  auto header = DatFile::header_only("m.dat", std::make_shared<MemoryFile>(modern.bytes));
  ASSERT_TRUE(header.has_value());
  auto summary = DatFile::iterations_of(*header);
  ASSERT_TRUE(summary.has_value()) << summary.error().message();
  EXPECT_EQ(*summary, (IterationSummary{1, 0, 5, 13, ContainerEra::Modern}));

  RawDat classic(Era::Classic, 1024);
  classic.classic_iteration = 42;
  auto classic_header =
      DatFile::header_only("c.dat", std::make_shared<MemoryFile>(classic.finish()));
  EXPECT_EQ(DatFile::iterations_of(*classic_header).value(),
            (IterationSummary{1, 0, 42, 42, ContainerEra::Classic}));
}

TEST(Container, IterationsOfRefusesLargeRecordsAndEndlessWalks) {
  RawDat big(Era::Modern, 1024);
  big.add(0xFFFF0001, dattest::pattern(65537, 1));
  auto header = DatFile::header_only("b.dat", std::make_shared<MemoryFile>(big.finish()));
  EXPECT_EQ(DatFile::iterations_of(*header).error(), DatError::overrun(65537));

  // Sixteen inner nodes, each leading only to the next.
  RawDat chain(Era::Modern, 2048);
  std::vector<std::uint32_t> nodes;
  for (int i = 0; i < 17; ++i) {
    nodes.push_back(chain.node({}, {}));
  }
  for (int i = 0; i < 17; ++i) {
    const std::uint32_t child = nodes[(i + 1) % 17];
    chain.rewrite_node(nodes[i], {{0x01000000, 0, 0}}, {child, child});
  }
  chain.root = nodes[0];
  chain.write_header();
  auto walk = DatFile::header_only("w.dat", std::make_shared<MemoryFile>(chain.bytes));
  EXPECT_EQ(DatFile::iterations_of(*walk).error(), DatError::walk_cycle(nodes[16]));
}

TEST(Container, ReadIterationsFromAFileWithoutItsDirectory) {
  dattest::TempFolder folder;
  RawDat dat(Era::Modern, 256);
  dat.data_set = 2;
  dat.add(0xFFFF0001, dattest::iteration_record(2, {3, 8}));
  dat.finish();
  dat.save(folder / "client_cell_1.dat");
  EXPECT_EQ(DatFile::read_iterations(folder / "client_cell_1.dat").value(),
            (IterationSummary{2, 0, 2, 8, ContainerEra::Modern}));
  EXPECT_EQ(DatFile::read_iterations(folder / "missing.dat").error().kind, DatError::Kind::Io);
  auto opened = DatFile::open(folder / "client_cell_1.dat");
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->iteration_list().value(), (std::vector<std::int32_t>{3, 8}));
  EXPECT_EQ(opened->path(), folder / "client_cell_1.dat");
}

TEST(Container, DigestCellsAreFilledOnceAndSharedByCopies) {
  RawDat dat(Era::Modern, 256);
  auto file = open_bytes(dat.finish()).value();
  const DatFile copy = file.base();
  int computed = 0;
  auto compute = [&]() -> DatResult<Digest> {
    ++computed;
    Digest digest{};
    digest[0] = 7;
    return digest;
  };
  EXPECT_EQ(copy.identity().layout.get(), std::nullopt);
  auto failing = [&]() -> DatResult<Digest> { return std::unexpected(DatError::overrun(1)); };
  EXPECT_FALSE(file.identity().layout.get_or_fill(failing).has_value());
  EXPECT_EQ(file.identity().layout.get_or_fill(compute).value()[0], 7);
  EXPECT_EQ(copy.identity().layout.get_or_fill(compute).value()[0], 7);
  EXPECT_EQ(computed, 1);
  EXPECT_EQ(copy.identity().records.get(), std::nullopt);
}

TEST(Container, ConvertsToTheDataSourceError) {
  using ostrel::primitives::AssetSourceError;
  EXPECT_EQ(to_source_error(DatError::not_found(DataId{5})),
            AssetSourceError::not_found(DataId{5}));
  const auto short_chain = DatError::chain_short(3, DataId{0x01000001});
  EXPECT_EQ(to_source_error(short_chain),
            AssetSourceError::malformed(DataId{0x01000001}, short_chain.message()));
  EXPECT_EQ(
      to_source_error(DatError::block_outside(0x200)),
      AssetSourceError::malformed(DataId{0}, "block offset 0x00000200 lies outside the file"));
  EXPECT_EQ(to_source_error(DatError::io_error(unexpected_eof())).kind, AssetSourceError::Kind::Io);
}

}  // namespace
