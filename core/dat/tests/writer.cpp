// The container writer: blocks, free list and header, the directory tree, and its crash
// order, checked against the reader and against the test-side builder.

#include <ostrel/dat/container.hpp>
#include <ostrel/dat/writer.hpp>

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "dat_builder.hpp"

namespace ostrel::dat {
namespace {

using dattest::Bytes;
using dattest::pattern;

DiskFileInfo template_of(std::uint32_t block_size, std::uint32_t blocks) {
  DiskFileInfo info;
  info.block_size = block_size;
  info.file_size = 1024 + blocks * block_size;
  info.data_set = 1;
  info.eng_pack_vnum = 110;
  info.version_minor = 0x1A01;
  return info;
}

// Memory bytes that stop taking writes after a given number of them, as a process that
// dies mid-operation would.
class CutStorage final : public DatStorageMut {
 public:
  CutStorage(MemoryFile file, std::uint64_t allowed) : file_(std::move(file)), left_(allowed) {}
  std::string fmt() const override { return "CutStorage"; }
  IoResult<void> read_exact_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    return file_.read_exact_at(offset, buffer);
  }
  IoResult<void> write_all_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (left_ == 0) {
      return std::unexpected(os_error(EIO));
    }
    --left_;
    return file_.write_all_at(offset, bytes);
  }

 private:
  MemoryFile file_;
  std::uint64_t left_;
};

// The builder writes no journal slot; a modern writer's file has the idle head there.
void add_idle_journal(dattest::RawDat& raw) {
  const Bytes head{0x00, 0x50, 0x4C, 0x00, 0x00};
  std::copy(head.begin(), head.end(), raw.bytes.begin() + 0x100);
}

DatWriter create(MemoryFile& file, std::uint32_t block_size = 256, std::uint32_t blocks = 64) {
  auto writer = DatWriter::create_in_as("mem.dat", std::make_unique<MemoryFile>(file), MODERN,
                                        template_of(block_size, blocks));
  EXPECT_TRUE(writer.has_value()) << writer.error().message();
  return std::move(*writer);
}

DatFile reopen(const MemoryFile& file) {
  auto opened = DatFile::from_storage("mem.dat", std::make_shared<MemoryFile>(file.snapshot()));
  EXPECT_TRUE(opened.has_value()) << opened.error().message();
  return std::move(*opened);
}

TEST(Writer, CreationLaysOutRootAndFreeList) {
  MemoryFile file;
  DatWriter writer = create(file);
  EXPECT_EQ(writer.header().btree_root, 1024U);
  EXPECT_EQ(writer.header().free_head, 1024U + 7 * 256);
  EXPECT_EQ(writer.header().free_count, 57U);
  EXPECT_EQ(writer.header().file_size, 1024U + 64 * 256);
  const Bytes bytes = file.snapshot();
  EXPECT_EQ(Bytes(bytes.begin() + 0x100, bytes.begin() + 0x105),
            (Bytes{0x00, 0x50, 0x4C, 0x00, 0x00}));
  DatFile read = reopen(file);
  EXPECT_TRUE(read.dir().entries.empty());
}

TEST(Writer, CreationRefusesBadSizes) {
  struct Case {
    std::uint32_t block_size;
    std::uint32_t file_size;
    DatError::Kind kind;
  };
  for (const Case& c : {Case{6, 1024 + 6 * 10, DatError::Kind::BadBlockSize},
                        Case{258, 1024 + 258, DatError::Kind::BadBlockSize},
                        Case{256, 1024 + 100, DatError::Kind::BadFileSize},
                        Case{256, 1024, DatError::Kind::BadFileSize}}) {
    DiskFileInfo info = template_of(c.block_size, 1);
    info.file_size = c.file_size;
    auto writer = DatWriter::create_in_as("x.dat", std::make_unique<MemoryFile>(), MODERN, info);
    ASSERT_FALSE(writer.has_value());
    EXPECT_EQ(writer.error().kind, c.kind) << c.block_size << " " << c.file_size;
  }
}

TEST(Writer, OpenChecksTheJournalHead) {
  for (const auto& [head, kind] : std::vector<std::pair<Bytes, std::optional<DatError::Kind>>>{
           {{0x00, 0x50, 0x4C, 0x00, 0x00}, std::nullopt},
           {{0x03, 0x50, 0x4C, 0x00, 0x00}, DatError::Kind::JournalPending},
           {{0x00, 0x00, 0x00, 0x00, 0x00}, DatError::Kind::JournalMagic}}) {
    MemoryFile file;
    {
      create(file);
    }
    ASSERT_TRUE(file.write_all_at(0x100, head).has_value());
    auto writer = DatWriter::open_in_as("m.dat", std::make_unique<MemoryFile>(file), MODERN);
    if (!kind) {
      EXPECT_TRUE(writer.has_value());
    } else {
      ASSERT_FALSE(writer.has_value());
      EXPECT_EQ(writer.error().kind, *kind);
    }
  }
  MemoryFile pending;
  {
    create(pending);
  }
  ASSERT_TRUE(pending.write_all_at(0x100, Bytes{0x03, 0x50, 0x4C, 0x00, 0x00}).has_value());
  auto writer = DatWriter::open_in_as("m.dat", std::make_unique<MemoryFile>(pending), MODERN);
  EXPECT_EQ(writer.error().message(),
            "the transaction journal holds a pending record of type 3; this writer cannot "
            "replay it");
}

TEST(Writer, ChainsAndFreeingAtTheTail) {
  MemoryFile file;
  DatWriter writer = create(file);
  const std::uint32_t first = writer.header().free_head;
  auto used = writer.store_data(pattern(253, 1), first);
  ASSERT_TRUE(used.has_value());
  EXPECT_EQ(*used, 2U);
  auto back = writer.load_data(DataId{5}, first, 253);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, pattern(253, 1));

  const std::uint32_t three = writer.header().free_head;
  ASSERT_TRUE(writer.store_data(pattern(600, 2), three).has_value());
  const std::uint32_t old_tail = writer.header().free_tail;
  const std::uint32_t count = writer.header().free_count;
  auto freed = writer.delete_blocks(three, 600);
  ASSERT_TRUE(freed.has_value());
  EXPECT_EQ(*freed, 3U);
  EXPECT_EQ(writer.header().free_count, count + 3);
  EXPECT_EQ(writer.header().free_tail, three + 2 * 256);
  ASSERT_TRUE(writer.flush_pending().has_value());
  const Bytes bytes = file.snapshot();
  auto u32 = [&](std::uint32_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
           (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
  };
  EXPECT_EQ(u32(old_tail), three | kFreeBit);
  auto again = writer.delete_blocks(three, 600);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().kind, DatError::Kind::DoubleFree);
}

TEST(Writer, EmptiedFreeListNamesNoBlock) {
  MemoryFile file;
  DatWriter writer = create(file, 256, 8);  // the root takes 7 of the 8 blocks
  ASSERT_EQ(writer.header().free_count, 1U);
  const std::uint32_t last = writer.header().free_head;
  ASSERT_TRUE(writer.store_data(pattern(10, 3), last).has_value());
  EXPECT_EQ(writer.header().free_count, 0U);
  EXPECT_EQ(writer.header().free_head, 0U);
  EXPECT_EQ(writer.header().free_tail, 0U);
  // Freeing into an empty list makes the chain head and tail, leaving the block in use
  // untouched.
  const std::uint32_t root = writer.header().btree_root;
  auto freed = writer.delete_blocks(last, 10);
  ASSERT_TRUE(freed.has_value());
  EXPECT_EQ(writer.header().free_head, last);
  EXPECT_EQ(writer.header().free_tail, last);
  ASSERT_TRUE(writer.save(DataId{0x06000001}, pattern(100, 4), 1, 0, 0).has_value());
  EXPECT_NE(writer.header().btree_root, root);
  DatFile read = reopen(file);
  EXPECT_EQ(*read.read(DataId{0x06000001}), pattern(100, 4));
}

TEST(Writer, TakenBlocksMustBeFree) {
  MemoryFile file;
  DatWriter writer = create(file);
  ASSERT_TRUE(writer.flush_pending().has_value());
  // Damage: the free head's pointer loses its free mark, as if a record used it.
  const std::uint32_t head = writer.header().free_head;
  const Bytes before_bytes = file.snapshot();
  ASSERT_TRUE(file.write_all_at(head, Bytes{0, 0, 0, 0}).has_value());
  const Bytes damaged = file.snapshot();
  auto saved = writer.save(DataId{0x06000001}, pattern(50, 1), 1, 0, 0);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().kind, DatError::Kind::FreeListDamaged);
  EXPECT_EQ(file.snapshot(), damaged);
  (void)before_bytes;
}

TEST(Writer, FreeingStopsAtTheRecordsSize) {
  dattest::RawDat raw(dattest::Era::Modern, 256);
  raw.add(0x06000001, pattern(300, 1));
  raw.add(0x06000002, pattern(100, 2));
  raw.finish();
  add_idle_journal(raw);
  MemoryFile file(raw.bytes);
  auto writer = DatWriter::open_in_as("b.dat", std::make_unique<MemoryFile>(file), MODERN);
  ASSERT_TRUE(writer.has_value()) << writer.error().message();
  // A chain whose second block points on at another record's block: freeing it by the
  // pointers alone would free that record too.
  const std::uint32_t first = raw.records[0].offset;
  const std::uint32_t second = raw.get(first);
  raw.put(second, raw.records[1].offset);
  ASSERT_TRUE(file.write_all_at(0, raw.bytes).has_value());
  auto freed = writer->delete_blocks(first, 300);
  ASSERT_FALSE(freed.has_value());
  EXPECT_EQ(freed.error().kind, DatError::Kind::NodeBlocks);
  EXPECT_EQ(file.snapshot(), raw.bytes);
}

TEST(Writer, SaveChecksItsArguments) {
  MemoryFile file;
  DatWriter writer = create(file);
  EXPECT_EQ(writer.save(DataId{5}, {}, 1, 0, 0).error().kind, DatError::Kind::EmptyPayload);
  EXPECT_EQ(writer.save(DataId{5}, pattern(3, 1), 0x10000, 0, 0).error().kind,
            DatError::Kind::VersionZero);
  EXPECT_EQ(writer.save(DataId{0}, pattern(3, 1), 1, 0, 0).error().kind, DatError::Kind::NotFound);
}

TEST(Writer, IterationRulesForSaveAndDelete) {
  MemoryFile file;
  DatWriter writer = create(file);
  const DataId id{0x06000001};
  EXPECT_EQ(*writer.save(id, pattern(10, 1), 1, 8, 0), SaveOutcome::Added);
  EXPECT_EQ(*writer.save(id, pattern(10, 2), 1, 3, 0), SaveOutcome::RefusedOlderIteration);
  EXPECT_EQ(*writer.read(id), pattern(10, 1));
  EXPECT_EQ(*writer.save(id, pattern(10, 3), 1, 8, 0), SaveOutcome::Replaced);
  EXPECT_EQ(*writer.save(id, pattern(10, 4), 1, 0, 0), SaveOutcome::Replaced);
  EXPECT_EQ(*writer.read(id), pattern(10, 4));
  ASSERT_TRUE(writer.save(id, pattern(10, 5), 1, 8, 0).has_value());
  EXPECT_FALSE(*writer.delete_data(id, 3));
  EXPECT_TRUE(*writer.delete_data(id, 8));
  EXPECT_FALSE(*writer.delete_data(id, 0));
}

TEST(Writer, SixtySecondStoreSplitsTheRoot) {
  MemoryFile file;
  DatWriter writer = create(file, 256, 512);
  for (std::uint32_t i = 1; i <= 62; ++i) {
    ASSERT_TRUE(writer.save(DataId{i * 2}, pattern(20, i), 1, 0, 0).has_value());
    if (i == 61) {
      DatFile read = reopen(file);
      EXPECT_EQ(read.node_offsets().size(), 1U);
    }
  }
  DatFile read = reopen(file);
  EXPECT_EQ(read.node_offsets().size(), 3U);
  auto root = read.load_node(read.header().btree_root);
  ASSERT_TRUE(root.has_value());
  ASSERT_EQ(root->entries.size(), 1U);
  EXPECT_EQ(root->entries[0].id, DataId{31 * 2});
  auto left = read.load_node(root->branches[0]);
  auto right = read.load_node(root->branches[1]);
  EXPECT_EQ(left->entries.size(), 30U);
  EXPECT_EQ(right->entries.size(), 31U);
  EXPECT_EQ(read.dir().entries.size(), 62U);
}

TEST(Writer, DeletingRotatesThenMergesIntoTheRoot) {
  MemoryFile file;
  DatWriter writer = create(file, 256, 512);
  for (std::uint32_t i = 1; i <= 62; ++i) {
    ASSERT_TRUE(writer.save(DataId{i * 2}, pattern(20, i), 1, 0, 0).has_value());
  }
  // Leaves of 30 and 31: deleting from the 30-entry leaf rotates through the root.
  ASSERT_TRUE(*writer.delete_data(DataId{2}, 0));
  {
    DatFile read = reopen(file);
    auto root = read.load_node(read.header().btree_root);
    EXPECT_EQ(root->entries[0].id, DataId{32 * 2});
    EXPECT_EQ(read.load_node(root->branches[0])->entries.size(), 30U);
    EXPECT_EQ(read.load_node(root->branches[1])->entries.size(), 30U);
  }
  // Leaves of 30 and 30: the next delete merges them with the root's entry into one leaf.
  ASSERT_TRUE(*writer.delete_data(DataId{4}, 0));
  DatFile read = reopen(file);
  EXPECT_EQ(read.node_offsets().size(), 1U);
  auto root = read.load_node(read.header().btree_root);
  EXPECT_TRUE(root->is_leaf());
  EXPECT_EQ(root->entries.size(), 60U);
  for (std::uint32_t i = 3; i <= 62; ++i) {
    EXPECT_EQ(*read.read(DataId{i * 2}), pattern(20, i)) << i;
  }
}

TEST(Writer, IdsInRangeIncludeTheEnds) {
  MemoryFile file;
  DatWriter writer = create(file, 256, 256);
  std::vector<DataId> expected;
  for (std::uint32_t low : {0x00FFFFFFU, 0x01000000U, 0x01000010U, 0x0100FFFFU, 0x01010000U}) {
    ASSERT_TRUE(writer.save(DataId{low}, pattern(4, low), 1, 0, 0).has_value());
  }
  for (std::uint32_t i = 0; i < 150; ++i) {
    ASSERT_TRUE(writer.save(DataId{0x01000100 + i}, pattern(4, i), 1, 0, 0).has_value());
    expected.push_back(DataId{0x01000100 + i});
  }
  expected.insert(expected.begin(), {DataId{0x01000000}, DataId{0x01000010}});
  expected.push_back(DataId{0x0100FFFF});
  auto ids = writer.ids_in_range(0x01000000, 0x0100FFFF);
  ASSERT_TRUE(ids.has_value());
  EXPECT_EQ(*ids, expected);
}

TEST(Writer, GrowsWhenTheFreeListRunsLow) {
  MemoryFile file;
  DatWriter writer = create(file, 256, 64);
  const std::uint32_t size_before = writer.header().file_size;
  // 50 blocks of record and 7 of new root fit the 57 free blocks exactly, which leaves
  // none: the file grows first.
  ASSERT_TRUE(writer.save(DataId{7}, pattern(50 * 252, 1), 1, 0, 0).has_value());
  EXPECT_EQ(writer.header().file_size, size_before + 0x100000);
  EXPECT_EQ(*reopen(file).read(DataId{7}), pattern(50 * 252, 1));
  const std::uint32_t grown = writer.header().file_size;
  ASSERT_TRUE(writer.save(DataId{8}, pattern(252, 1), 1, 0, 0).has_value());
  EXPECT_EQ(writer.header().file_size, grown);
}

TEST(Writer, BlocksOverAMebibyteStillGrow) {
  MemoryFile file;
  DatWriter writer = create(file, 0x200000, 1);
  ASSERT_TRUE(writer.save(DataId{7}, pattern(100, 1), 1, 0, 0).has_value());
  EXPECT_GT(writer.header().file_size, 1024U + 0x200000);
  EXPECT_EQ(*reopen(file).read(DataId{7}), pattern(100, 1));
}

// A node of 1716 bytes spans 143 blocks of 16 bytes; the writer sizes its growth from that,
// not from a fixed margin.
TEST(Writer, TinyBlocksStillHoldWholeNodes) {
  MemoryFile file;
  DatWriter writer = create(file, 16, 200);
  for (std::uint32_t i = 1; i <= 70; ++i) {
    auto saved = writer.save(DataId{i}, pattern(30, i), 1, 0, 0);
    ASSERT_TRUE(saved.has_value()) << i << ": " << saved.error().message();
  }
  ASSERT_TRUE(*writer.delete_data(DataId{5}, 0));
  ASSERT_TRUE(writer.close().has_value());
  DatFile read = reopen(file);
  EXPECT_EQ(read.dir().entries.size(), 69U);
  EXPECT_EQ(*read.read(DataId{70}), pattern(30, 70));
}

TEST(Writer, FullAtTwoGibibytes) {
  MemoryFile file;
  DatWriter writer = create(file, 256, 64);
  ASSERT_TRUE(writer.flush_pending().has_value());
  // A header that says the file already reaches the limit.
  Bytes bytes = file.snapshot();
  const std::uint32_t limit = 0x80000000;
  for (int i = 0; i < 4; ++i) {
    bytes[0x140 + 8 + i] = static_cast<std::uint8_t>(limit >> (8 * i));
  }
  MemoryFile big(bytes);
  auto opened = DatWriter::open_in_as("m.dat", std::make_unique<MemoryFile>(big), MODERN);
  ASSERT_TRUE(opened.has_value()) << opened.error().message();
  auto saved = opened->save(DataId{7}, pattern(20000, 1), 1, 0, 0);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().kind, DatError::Kind::Full);
}

TEST(Writer, WritesIntoABuilderContainer) {
  dattest::RawDat raw(dattest::Era::Modern, 512);
  for (std::uint32_t i = 0; i < 130; ++i) {
    raw.add(0x0A000000 + i * 3, pattern(50 + i, i));
  }
  raw.finish();
  add_idle_journal(raw);
  MemoryFile file(raw.bytes);
  {
    auto writer = DatWriter::open_in_as("b.dat", std::make_unique<MemoryFile>(file), MODERN);
    ASSERT_TRUE(writer.has_value()) << writer.error().message();
    ASSERT_TRUE(writer->save(DataId{0x0A000001}, pattern(900, 7), 1, 0, 0).has_value());
    ASSERT_TRUE(*writer->delete_data(DataId{0x0A000000 + 3 * 40}, 0));
    ASSERT_EQ(*writer->save(DataId{0x0A000003}, pattern(10, 8), 1, 0, 0), SaveOutcome::Replaced);
  }
  DatFile read = reopen(file);
  EXPECT_EQ(read.dir().entries.size(), 130U);
  EXPECT_EQ(*read.read(DataId{0x0A000001}), pattern(900, 7));
  EXPECT_EQ(*read.read(DataId{0x0A000003}), pattern(10, 8));
  EXPECT_FALSE(read.contains(DataId{0x0A000000 + 3 * 40}));
  EXPECT_EQ(*read.read(DataId{0x0A000000 + 3 * 41}), pattern(50 + 41, 41));
}

// Random stores, replacements and deletions against a map, reopened and compared.
TEST(Writer, RandomSequenceMatchesAModel) {
  MemoryFile file;
  std::map<std::uint32_t, Bytes> model;
  std::mt19937 random(1234);
  {
    DatWriter writer = create(file, 256, 64);
    for (int step = 0; step < 3000; ++step) {
      const std::uint32_t id = 1 + random() % 700;
      const int action = static_cast<int>(random() % 10);
      if (action < 6) {
        Bytes bytes = pattern(1 + random() % 700, static_cast<std::uint32_t>(step));
        auto saved = writer.save(DataId{id}, bytes, 1, 0, 0);
        ASSERT_TRUE(saved.has_value()) << saved.error().message();
        EXPECT_EQ(*saved, model.contains(id) ? SaveOutcome::Replaced : SaveOutcome::Added);
        model[id] = bytes;
      } else {
        auto deleted = writer.delete_data(DataId{id}, 0);
        ASSERT_TRUE(deleted.has_value()) << deleted.error().message();
        EXPECT_EQ(*deleted, model.erase(id) == 1);
      }
    }
  }
  DatFile read = reopen(file);
  ASSERT_EQ(read.dir().entries.size(), model.size());
  for (const auto& [id, bytes] : model) {
    auto got = read.read(DataId{id});
    ASSERT_TRUE(got.has_value()) << id;
    EXPECT_EQ(*got, bytes) << id;
  }
  // Reopened for writing, the container goes on taking changes.
  auto writer = DatWriter::open_in_as("mem.dat", std::make_unique<MemoryFile>(file), MODERN);
  ASSERT_TRUE(writer.has_value()) << writer.error().message();
  for (const auto& [id, bytes] : model) {
    ASSERT_TRUE(*writer->delete_data(DataId{id}, 0));
  }
  ASSERT_TRUE(writer->close().has_value());
  EXPECT_TRUE(reopen(file).dir().entries.empty());
}

// Cuts the writer off after every possible number of writes of one store, one delete and
// one split; the reopened container reads, and every record is old or new.
TEST(Writer, CrashAtAnyWriteLeavesOldOrNew) {
  MemoryFile seed;
  std::map<std::uint32_t, Bytes> before;
  {
    DatWriter writer = create(seed, 256, 512);
    for (std::uint32_t i = 1; i <= 61; ++i) {
      before[i * 4] = pattern(100 + i * 7, i);
      ASSERT_TRUE(writer.save(DataId{i * 4}, before[i * 4], 1, 0, 0).has_value());
    }
  }
  const Bytes base = seed.snapshot();
  struct Change {
    const char* name;
    std::function<DatResult<void>(DatWriter&)> apply;
    std::map<std::uint32_t, Bytes> after;
  };
  std::vector<Change> changes;
  {
    auto after = before;
    after[8] = pattern(900, 99);
    changes.push_back({"replace",
                       [](DatWriter& w) -> DatResult<void> {
                         auto s = w.save(DataId{8}, pattern(900, 99), 1, 0, 0);
                         if (!s)
                           return std::unexpected(s.error());
                         return {};
                       },
                       after});
  }
  {
    auto after = before;
    after.erase(12);
    changes.push_back({"delete",
                       [](DatWriter& w) -> DatResult<void> {
                         auto s = w.delete_data(DataId{12}, 0);
                         if (!s)
                           return std::unexpected(s.error());
                         return {};
                       },
                       after});
  }
  {
    auto after = before;
    after[5] = pattern(300, 5);
    changes.push_back({"split",
                       [](DatWriter& w) -> DatResult<void> {
                         auto s = w.save(DataId{5}, pattern(300, 5), 1, 0, 0);
                         if (!s)
                           return std::unexpected(s.error());
                         return {};
                       },
                       after});
  }
  for (const Change& change : changes) {
    bool completed = false;
    for (std::uint64_t allowed = 0; !completed && allowed < 200; ++allowed) {
      MemoryFile file(base);
      {
        auto writer =
            DatWriter::open_in_as("mem.dat", std::make_unique<CutStorage>(file, allowed), MODERN);
        ASSERT_TRUE(writer.has_value());
        completed = change.apply(*writer).has_value();
      }
      auto read = DatFile::from_storage("mem.dat", std::make_shared<MemoryFile>(file.snapshot()));
      ASSERT_TRUE(read.has_value())
          << change.name << " cut at " << allowed << ": " << read.error().message();
      const auto& expect = completed ? change.after : before;
      bool is_old = read->dir().entries.size() == before.size();
      bool is_new = read->dir().entries.size() == change.after.size();
      for (const auto& [id, bytes] : before) {
        auto got = read->read(DataId{id});
        is_old = is_old && got && *got == bytes;
      }
      for (const auto& [id, bytes] : change.after) {
        auto got = read->read(DataId{id});
        is_new = is_new && got && *got == bytes;
      }
      EXPECT_TRUE(is_old || is_new) << change.name << " cut at " << allowed;
      if (completed) {
        EXPECT_TRUE(is_new) << change.name;
      }
      (void)expect;
    }
    EXPECT_TRUE(completed) << change.name;
  }
}

// A reader holding the old directory never meets another record's bytes while the writer
// lives: replaced and deleted chains are not reused until the writer closes.
TEST(Writer, OldReadersKeepTheirRecords) {
  MemoryFile file;
  DatWriter writer = create(file, 256, 64);
  for (std::uint32_t i = 1; i <= 20; ++i) {
    ASSERT_TRUE(writer.save(DataId{i}, pattern(300, i), 1, 0, 0).has_value());
  }
  auto old = DatFile::from_storage("mem.dat", std::make_shared<MemoryFile>(file));
  ASSERT_TRUE(old.has_value());
  for (std::uint32_t i = 1; i <= 20; ++i) {
    if (i % 2 == 0) {
      ASSERT_TRUE(*writer.delete_data(DataId{i}, 0));
    } else {
      ASSERT_TRUE(writer.save(DataId{i}, pattern(300, 100 + i), 1, 0, 0).has_value());
    }
    ASSERT_TRUE(writer.save(DataId{1000 + i}, pattern(600, 200 + i), 1, 0, 0).has_value());
  }
  for (std::uint32_t i = 1; i <= 20; ++i) {
    EXPECT_EQ(*old->read(DataId{i}), pattern(300, i)) << i;
  }
  EXPECT_GT(writer.retired(), 0U);
  ASSERT_TRUE(writer.close().has_value());
  EXPECT_EQ(writer.retired(), 0U);
}

}  // namespace
}  // namespace ostrel::dat
