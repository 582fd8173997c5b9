// The pipeline cache file: its sealed format, its name, the fixtures a device reads it from, and
// saving it.

#include "engine_test.hpp"

#include <ostrel/engine/render/pipeline_cache.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::engine {
namespace {

namespace cache = pipeline_cache;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

void put_u64(Bytes& bytes, std::size_t at, std::uint64_t value) {
  for (std::size_t i = 0; i < 8; ++i) {
    bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// A file as the format describes it, built here field by field. Sized once and filled by
// copies: inserting the data after a resize makes g++ 12 at -O3 warn of a copy out of bounds.
Bytes file_of(const Bytes& data) {
  constexpr std::string_view kMagic = "STRLPC01";
  Bytes file(24 + data.size(), 0);
  std::copy(kMagic.begin(), kMagic.end(), file.begin());
  put_u64(file, 8, data.size());
  std::uint64_t digest = 0xcbf29ce484222325;
  for (const std::uint8_t byte : data) {
    digest = (digest ^ byte) * 0x100000001b3;
  }
  put_u64(file, 16, digest);
  std::copy(data.begin(), data.end(), file.begin() + 24);
  return file;
}

TEST(CacheFile, DigestIsFnv1a64) {
  EXPECT_EQ(cache::fnv1a_64({}), 0xcbf29ce484222325u);
  const Bytes a = bytes_of("a");
  EXPECT_EQ(cache::fnv1a_64(a), 0xaf63dc4c8601ec8cu);
  const Bytes foobar = bytes_of("foobar");
  EXPECT_EQ(cache::fnv1a_64(foobar), 0x85944171f73967e8u);
}

TEST(CacheFile, SealWritesTheHeaderBeforeTheData) {
  const Bytes data = bytes_of("cache data of the device");
  EXPECT_EQ(cache::seal(data), file_of(data));
  EXPECT_EQ(cache::seal({}), file_of({}));
  EXPECT_EQ(cache::seal({}).size(), 24u);
}

// The damaged copies of one good file.
struct Fixture {
  const char* what;
  Bytes file;
  bool whole;
};

std::vector<Fixture> fixtures(const Bytes& data) {
  const Bytes good = file_of(data);
  Bytes wrong_magic = good;
  wrong_magic[7] = '2';
  Bytes longer = good;
  put_u64(longer, 8, data.size() + 1);
  Bytes shorter = good;
  put_u64(shorter, 8, data.size() - 1);
  Bytes flipped = good;
  flipped[24 + data.size() / 2] ^= 0x01;
  Bytes extra = good;
  extra.push_back(0);
  return {
      {"23 bytes", Bytes(good.begin(), good.begin() + 23), false},
      {"a wrong magic", wrong_magic, false},
      {"a length one more than the data", longer, false},
      {"a length one less than the data", shorter, false},
      {"one data byte changed", flipped, false},
      {"a byte after the data", extra, false},
      {"24 bytes with length 0 and the digest of no bytes", file_of({}), true},
      {"a good file", good, true},
  };
}

TEST(CacheFile, OnlyAWholeFileGivesItsData) {
  const Bytes data = bytes_of("the data of a pipeline cache, as a device gives it");
  for (const Fixture& fixture : fixtures(data)) {
    const auto unsealed = cache::unseal(fixture.file);
    ASSERT_EQ(unsealed.has_value(), fixture.whole) << fixture.what;
    if (unsealed) {
      EXPECT_EQ(Bytes(unsealed->begin(), unsealed->end()),
                Bytes(fixture.file.begin() + 24, fixture.file.end()))
          << fixture.what;
    }
  }
}

TEST(CacheFile, CleanedTextKeepsLettersDigitsAndDots) {
  struct Case {
    std::string text;
    std::string cleaned;
  };
  const std::vector<Case> cases = {
      {"llvmpipe Mesa 25.0.7", "llvmpipe_Mesa_25.0.7"},
      {"a-b/c d", "a_b_c_d"},
      {"", "_"},
      // Every Unicode character counts once, however many bytes it takes.
      {"é ü-/", "_____"},
      {"Ünïcode", "_n_code"},
      // A byte that starts no character counts once too.
      {"a\xff"
       "b",
       "a_b"},
      {std::string(70, 'x'), std::string(48, 'x')},
      {std::string(60, '-'), std::string(48, '_')},
      {std::string(47, 'x') + "éé", std::string(47, 'x') + "_"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cache::clean(c.text), c.cleaned) << c.text;
  }
}

TEST(CacheFile, NameCarriesTheAdapterTheDriverAndTheBuild) {
  gpu::AdapterInfo info;
  info.vendor = 0x8086;
  info.device = 0x4;
  info.driver = "Intel open-source Mesa driver";
  info.driver_info = "Mesa 23.1/x86";
  info.backend = gpu::Backend::Vulkan;
  const std::filesystem::path folder = "/settings/Cache";
  EXPECT_EQ(cache::file_for(folder, "0.4.1 abc123", info),
            folder /
                "pipelines-vulkan-8086-0004-Intel_open_source_Mesa_driver_Mesa_23.1_x86-"
                "0.4.1_abc123.bin");

  info.vendor = 0x10005;
  info.device = 0xabcdef;
  info.driver = std::string(40, 'd');
  info.driver_info = std::string(30, 'i');
  EXPECT_EQ(cache::file_for(folder, "\xc3\xa9\xc3\xa9 -", info),
            folder / ("pipelines-vulkan-10005-abcdef-" + std::string(40, 'd') + "_" +
                      std::string(7, 'i') + "-____.bin"));

  info.backend = gpu::Backend::Metal;
  EXPECT_EQ(cache::file_for(folder, "0.4.1 abc123", info), std::nullopt);
}

TEST(CacheFile, TheFirstFolderSetStays) {
  const std::filesystem::path first = testing::cache_folder();
  cache::set_dir("/somewhere/else", "9.9.9 other");
  const auto setting = cache::setting();
  ASSERT_TRUE(setting.has_value());
  EXPECT_EQ(setting->folder, first);
  EXPECT_EQ(setting->build_key, testing::build_key());
}

TEST(CacheFile, WritingNoDataTouchesNoFile) {
  testing::TempFolder folder;
  const std::filesystem::path path = folder.path() / "pipelines.bin";
  const Bytes before = bytes_of("a file from an earlier run");
  testing::write_bytes(path, before);
  const auto written = cache::write_sealed({}, path);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(*written, 0u);
  EXPECT_EQ(testing::read_bytes(path), before);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "pipelines.part"));

  const std::filesystem::path fresh = folder.path() / "none" / "pipelines.bin";
  ASSERT_TRUE(cache::write_sealed({}, fresh).has_value());
  EXPECT_FALSE(std::filesystem::exists(fresh.parent_path()));
}

TEST(CacheFile, WritingMakesTheFoldersAndMovesThePartFileOverTheOldOne) {
  testing::TempFolder folder;
  const std::filesystem::path path = folder.path() / "Cache" / "deeper" / "pipelines.bin";
  const Bytes first = bytes_of("first run");
  const auto written = cache::write_sealed(first, path);
  ASSERT_TRUE(written.has_value()) << written.error().message();
  EXPECT_EQ(*written, first.size() + 24);
  EXPECT_EQ(testing::read_bytes(path), file_of(first));

  const Bytes second = bytes_of("the second run's longer data");
  ASSERT_TRUE(cache::write_sealed(second, path).has_value());
  EXPECT_EQ(testing::read_bytes(path), file_of(second));
  EXPECT_FALSE(std::filesystem::exists(path.parent_path() / "pipelines.part"));
}

TEST(CacheFile, AFailedWriteLeavesTheOldFile) {
  testing::TempFolder folder;
  const std::filesystem::path path = folder.path() / "pipelines.bin";
  const Bytes old = file_of(bytes_of("old"));
  testing::write_bytes(path, old);
  // The ".part" name is taken by a folder, so the write cannot begin.
  std::filesystem::create_directory(folder.path() / "pipelines.part");
  const auto written = cache::write_sealed(bytes_of("new"), path);
  EXPECT_FALSE(written.has_value());
  EXPECT_EQ(testing::read_bytes(path), old);

  // A parent that is a file cannot be made a folder.
  const auto blocked = cache::write_sealed(bytes_of("new"), path / "pipelines.bin");
  EXPECT_FALSE(blocked.has_value());
  EXPECT_EQ(testing::read_bytes(path), old);
}

using DeviceCache = testing::EngineTest;

TEST_F(DeviceCache, MakeReadsWholeFilesAndRefusesDamagedOnes) {
  const std::filesystem::path path =
      *cache::file_for(testing::cache_folder(), testing::build_key(), gpu().adapter.info());
  const auto device_data = gpu().pipeline_cache.data();
  ASSERT_TRUE(device_data.has_value());
  std::filesystem::create_directories(path.parent_path());

  for (const Fixture& fixture : fixtures(*device_data)) {
    testing::write_bytes(path, fixture.file);
    const cache::Made made = cache::make(gpu().adapter, gpu().device);
    ASSERT_TRUE(made.cache) << fixture.what;
    EXPECT_EQ(made.file, path) << fixture.what;
    if (fixture.whole) {
      EXPECT_EQ(made.start, cache::Start(cache::Read{path})) << fixture.what;
    } else {
      EXPECT_EQ(made.start, cache::Start(cache::Refused{path, "the file is not whole"}))
          << fixture.what;
      // The next save replaces the damaged file with a whole one.
      const auto saved = cache::save(made.cache, path);
      ASSERT_TRUE(saved.has_value()) << fixture.what;
      EXPECT_TRUE(cache::unseal(testing::read_bytes(path)).has_value()) << fixture.what;
    }
  }

  // No file yet, as on a first run: an empty cache that will be saved to the file.
  std::filesystem::remove(path);
  const cache::Made first_run = cache::make(gpu().adapter, gpu().device);
  EXPECT_TRUE(first_run.cache);
  EXPECT_EQ(first_run.file, path);
  EXPECT_EQ(first_run.start, cache::Start(cache::Empty{}));
}

TEST_F(DeviceCache, DataTheDeviceCannotUseIsRefusedWithTheDevicesReason) {
  const std::filesystem::path path =
      *cache::file_for(testing::cache_folder(), testing::build_key(), gpu().adapter.info());
  std::filesystem::create_directories(path.parent_path());
  testing::write_bytes(path, file_of(Bytes(64, 0x5a)));
  const cache::Made made = cache::make(gpu().adapter, gpu().device);
  ASSERT_TRUE(made.cache);
  EXPECT_EQ(made.file, path);
  const auto* refused = std::get_if<cache::Refused>(&made.start);
  ASSERT_NE(refused, nullptr) << cache::describe(made.start);
  EXPECT_EQ(refused->path, path);
  EXPECT_NE(refused->reason, "the file is not whole");
  EXPECT_FALSE(refused->reason.empty());
  std::filesystem::remove(path);
}

TEST_F(DeviceCache, ASavedCacheIsReadBackByTheNextDevice) {
  const std::filesystem::path path =
      *cache::file_for(testing::cache_folder(), testing::build_key(), gpu().adapter.info());
  std::filesystem::remove(path);
  const auto saved = gpu().save_pipeline_cache();
  ASSERT_TRUE(saved.has_value());
  ASSERT_TRUE(saved->second.has_value());
  auto next = Gpu::headless();
  ASSERT_TRUE(next.has_value()) << next.error().display();
  EXPECT_EQ(next->start, cache::Start(cache::Read{path}));
  ASSERT_TRUE(next->cache_file);
  EXPECT_EQ(*next->cache_file, path);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace ostrel::engine
