#include <ostrel/dat/storage.hpp>
#include <ostrel/primitives/thread.hpp>

#include <fcntl.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "dat_builder.hpp"
#include "temp_folder.hpp"

namespace {

using namespace ostrel::dat;
using Bytes = std::vector<std::uint8_t>;

TEST(Storage, MemoryFileGrowsWithZeros) {
  MemoryFile file;
  const Bytes four{1, 2, 3, 4};
  ASSERT_TRUE(file.write_all_at(100, four).has_value());
  const auto bytes = file.snapshot();
  ASSERT_EQ(bytes.size(), 104U);
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.begin() + 100, [](auto b) { return b == 0; }));
  EXPECT_EQ(Bytes(bytes.begin() + 100, bytes.end()), four);

  // Copies share the bytes.
  MemoryFile copy = file;
  ASSERT_TRUE(copy.write_all_at(0, four).has_value());
  Bytes first(4);
  ASSERT_TRUE(file.read_exact_at(0, first).has_value());
  EXPECT_EQ(first, four);

  Bytes past(5);
  EXPECT_EQ(file.read_exact_at(100, past).error(), unexpected_eof());
  EXPECT_EQ(file.read_exact_at(UINT64_MAX, past).error(), unexpected_eof());
  EXPECT_EQ(file.write_all_at(UINT64_MAX - 1, four).error(), invalid_input());
}

TEST(Storage, SliceAndFileRefuseReadsPastTheEnd) {
  const Bytes data = dattest::pattern(100, 1);
  SliceStorage slice(data);
  Bytes buffer(10);
  ASSERT_TRUE(slice.read_exact_at(90, buffer).has_value());
  EXPECT_EQ(Bytes(data.begin() + 90, data.end()), buffer);
  EXPECT_EQ(slice.read_exact_at(91, buffer).error(), unexpected_eof());
  EXPECT_EQ(slice.read_exact_at(UINT64_MAX - 2, buffer).error(), unexpected_eof());

  dattest::TempFolder folder;
  const auto path = folder / "data.bin";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), 100);
  auto file = FileStorage::open(path);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ((*file)->length(), 100U);
  ASSERT_TRUE((*file)->read_exact_at(90, buffer).has_value());
  EXPECT_EQ(Bytes(data.begin() + 90, data.end()), buffer);
  EXPECT_EQ((*file)->read_exact_at(91, buffer).error(), unexpected_eof());
  EXPECT_FALSE(FileStorage::open(folder / "missing").has_value());
  EXPECT_FALSE(FileStorage::open(folder.path()).has_value());
}

TEST(Storage, FileReadsAreIndependentAcrossThreads) {
  dattest::TempFolder folder;
  const Bytes data = dattest::pattern(1 << 16, 7);
  const auto path = folder / "data.bin";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  auto file = FileStorage::open(path);
  ASSERT_TRUE(file.has_value());
  const DatStorage& storage = **file;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.push_back(
        ostrel::primitives::thread::start("storage reader " + std::to_string(t), [&, t] {
          Bytes buffer(64);
          for (std::size_t offset = t * 64; offset + 64 <= data.size(); offset += 256) {
            if (!storage.read_exact_at(offset, buffer) ||
                !std::equal(buffer.begin(), buffer.end(), data.begin() + offset)) {
              ++mismatches;
            }
          }
        }));
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(mismatches.load(), 0);
}

DiskFile open_disk(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  EXPECT_GE(fd, 0);
  return DiskFile::adopt(fd, path).value();
}

TEST(Storage, DiskFileReadsUpToItsLogicalLength) {
  dattest::TempFolder folder;
  const auto path = folder / "disk.dat";
  const Bytes data = dattest::pattern(10000, 3);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  DiskFile disk = open_disk(path);
  ASSERT_EQ(disk.len(), 10000U);
  Bytes ten(10);
  EXPECT_EQ(disk.read_exact_at(disk.len() - 5, ten).error(), unexpected_eof());
  const Bytes written = dattest::pattern(10, 4);
  ASSERT_TRUE(disk.write_all_at(disk.len() - 5, written).has_value());
  EXPECT_EQ(disk.len(), 10005U);
  ASSERT_TRUE(disk.read_exact_at(9995, ten).has_value());
  EXPECT_EQ(ten, written);
  Bytes none;
  EXPECT_TRUE(disk.read_exact_at(disk.len(), none).has_value());
}

TEST(Storage, DiskFileCacheSeesItsOwnWritesAndStartsAfreshWhenFull) {
  dattest::TempFolder folder;
  const auto path = folder / "disk.dat";
  std::filesystem::resize_file((std::ofstream(path), path), 0);
  DiskFile disk = open_disk(path);
  const Bytes first = dattest::pattern(8, 1);
  ASSERT_TRUE(disk.write_all_at(0, first).has_value());
  Bytes buffer(8);
  ASSERT_TRUE(disk.read_exact_at(0, buffer).has_value());  // caches page 0
  EXPECT_EQ(buffer, first);
  const Bytes second = dattest::pattern(8, 2);
  ASSERT_TRUE(disk.write_all_at(0, second).has_value());  // updates the cached page
  ASSERT_TRUE(disk.read_exact_at(0, buffer).has_value());
  EXPECT_EQ(buffer, second);

  // Someone else changes the file behind the cache: an uncached page is read from the file,
  // the cached one keeps what this writer wrote.
  ASSERT_TRUE(disk.write_all_at(5 * 4096, first).has_value());
  {
    std::fstream other(path, std::ios::binary | std::ios::in | std::ios::out);
    other.seekp(5 * 4096);
    other.write(reinterpret_cast<const char*>(second.data()), 8);
  }
  ASSERT_TRUE(disk.read_exact_at(5 * 4096, buffer).has_value());
  EXPECT_EQ(buffer, second);

  // Fill the cache to its limit; the next new page clears it and is cached alone.
  const std::uint64_t pages = DiskFile::kPageCacheLimit + 1;
  ASSERT_TRUE(disk.write_all_at(pages * 4096 - 1, Bytes{1}).has_value());
  Bytes one(1);
  for (std::uint64_t page = 0; disk.cached_pages() < DiskFile::kPageCacheLimit; ++page) {
    ASSERT_TRUE(disk.read_exact_at(page * 4096, one).has_value());
  }
  ASSERT_TRUE(disk.read_exact_at((pages - 1) * 4096, one).has_value());
  EXPECT_EQ(disk.cached_pages(), 1U);
}

}  // namespace
