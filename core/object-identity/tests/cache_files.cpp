#include <ostrel/dat/overlay.hpp>
#include <ostrel/object-identity/cache_files.hpp>
#include <ostrel/object-identity/digest.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "identity_support.hpp"
#include "temp_folder.hpp"

namespace ostrel::object_identity {
namespace {

using dattest::Era;
using dattest::RawDat;
using identitytest::b3sum_of;
using identitytest::run;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A small modern container of three records, one of them longer than a hashing chunk when
// `big` is set.
RawDat make_raw(std::uint32_t seed, bool big = false) {
  RawDat raw(Era::Modern, 1024);
  raw.add(0x01000001, dattest::pattern(300 + seed, seed));
  raw.add(0x02000001, dattest::pattern(big ? 600'000 : 2000, seed + 1)).date = 7;
  raw.add(0x08000001, dattest::pattern(40, seed + 2));
  return raw;
}

TEST(CacheFiles, FingerprintIsTheDigestOfLabelHeaderFieldsAndEveryEntry) {
  dattest::TempFolder folder;
  RawDat raw = make_raw(1);
  const auto file = identitytest::save_and_open(raw, folder / "portal.dat");

  // The input as the format lays it out, from what the test wrote.
  std::string input = "velmir dat fingerprint 1";
  auto u32 = [&input](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      input.push_back(static_cast<char>(value >> (8 * i)));
    }
  };
  for (const std::uint32_t field : {0x5442U, 1024U, static_cast<std::uint32_t>(raw.bytes.size()),
                                    1U, 0U, 0U, 0U, 0U, raw.root}) {
    u32(field);
  }
  u32(0);  // master map id
  u32(0);  // version minor
  u32(0);  // no header iteration
  u32(0);
  u32(0);  // pack versions
  input.append(16, '\0');
  for (const dattest::RawEntry& entry : raw.records) {
    for (const std::uint32_t field :
         {entry.id, entry.bits, entry.offset, entry.size, entry.date, entry.iteration}) {
      u32(field);
    }
  }
  const auto input_path = folder / "input";
  write_file(input_path, input);

  Pace pace;
  const std::string print = run_to_end(fingerprint(file, pace), pace, identitytest::kWholeSlice);
  EXPECT_EQ(print, b3sum_of(input_path));
  // One unit before the first entry (and the next only at the 4,097th).
  EXPECT_EQ(pace.units(), 1U);
}

TEST(CacheFiles, ContentHashIsTheDigestOfTheWholeFileInChunks) {
  dattest::TempFolder folder;
  RawDat raw = make_raw(2, true);
  const auto file = identitytest::save_and_open(raw, folder / "portal.dat");
  Pace pace;
  const auto hash = run_to_end(content_hash(file, pace), pace, identitytest::kWholeSlice);
  ASSERT_TRUE(hash.has_value());
  EXPECT_EQ(*hash, b3sum_of(folder / "portal.dat"));
  // One unit before each 256 KiB chunk.
  EXPECT_EQ(pace.units(), (raw.bytes.size() + kHashChunk - 1) / kHashChunk);
  EXPECT_GT(pace.units(), 2U);
}

using dat::SharedDat;

struct Set {
  dattest::TempFolder folder;
  SharedDat world;
  SharedDat other;
  SharedDat world_cell;
  SharedDat other_cell;

  Set() {
    RawDat a = make_raw(10);
    RawDat b = make_raw(20);
    RawDat c = make_raw(30);
    RawDat d = make_raw(40);
    world = identitytest::save_and_open(a, folder / "world_portal.dat");
    other = identitytest::save_and_open(b, folder / "other_portal.dat");
    world_cell = identitytest::save_and_open(c, folder / "world_cell.dat");
    other_cell = identitytest::save_and_open(d, folder / "other_cell.dat");
  }
  std::filesystem::path cache() const { return folder / "cache" / "object-identity"; }
  std::optional<CacheName> name(const IdentityFiles& files) const {
    return run([&](Pace& pace) { return cache_name(files, cache(), pace); });
  }
};

TEST(CacheFiles, UnchangedContainersGiveTheSameNameAndAreHashedOnce) {
  Set set;
  const IdentityFiles two{set.world, set.other, nullptr, nullptr};
  const auto first = set.name(two);
  ASSERT_TRUE(first.has_value());
  const std::string expected = b3sum_of(set.folder / "world_portal.dat").substr(0, 16) + "-" +
                               b3sum_of(set.folder / "other_portal.dat").substr(0, 16) + ".txt";
  EXPECT_EQ(first->file_name, expected);
  EXPECT_EQ(first->hashed_whole, 2U);

  const auto second = set.name(two);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->file_name, expected);
  EXPECT_EQ(second->hashed_whole, 0U);

  // The dat-hash file of the world's portal: its name from the fingerprint, its lines.
  const std::string print = run([&](Pace& pace) { return fingerprint(set.world, pace); });
  EXPECT_EQ(read_file(set.cache() / ("dat-" + print.substr(0, 32) + ".hash")),
            "velmir dat hash 1\n" + b3sum_of(set.folder / "world_portal.dat") + "\n");
}

TEST(CacheFiles, CellContainersAddTwoGroups) {
  Set set;
  const auto name = set.name({set.world, set.other, set.world_cell, set.other_cell});
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(name->file_name, b3sum_of(set.folder / "world_portal.dat").substr(0, 16) + "-" +
                                 b3sum_of(set.folder / "other_portal.dat").substr(0, 16) + "-" +
                                 b3sum_of(set.folder / "world_cell.dat").substr(0, 16) + "-" +
                                 b3sum_of(set.folder / "other_cell.dat").substr(0, 16) + ".txt");
  EXPECT_EQ(name->hashed_whole, 4U);
}

TEST(CacheFiles, ADirectoryChangeOverTheSameBytesHashesOnceAndKeepsTheName) {
  Set set;
  const IdentityFiles plain{set.world, set.other, nullptr, nullptr};
  const auto before = set.name(plain);
  ASSERT_TRUE(before.has_value());

  // The same file seen with one more directory entry (a client layer's record): the bytes
  // up to its file_size are unchanged.
  RawDat extra(Era::Modern, 1024);
  extra.add(0x06000009, dattest::pattern(20, 99));
  const auto layer_file = identitytest::save_and_open(extra, set.folder / "layer.dat");
  const auto layered = std::make_shared<const dat::DatFile>(
      set.world->with_client_layer(dat::Layer::client(*layer_file, dat::ContainerManifest{})));
  const std::string old_print = run([&](Pace& pace) { return fingerprint(set.world, pace); });
  const std::string new_print = run([&](Pace& pace) { return fingerprint(layered, pace); });
  EXPECT_NE(old_print, new_print);

  const auto after = set.name({layered, set.other, nullptr, nullptr});
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->hashed_whole, 1U);
  EXPECT_EQ(after->file_name, before->file_name);
}

TEST(CacheFiles, AMalformedDatHashFileIsIgnoredAndRewritten) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"63 digits", "velmir dat hash 1\n" + std::string(63, 'a') + "\n"},
      {"65 digits", "velmir dat hash 1\n" + std::string(65, 'a') + "\n"},
      {"foreign character", "velmir dat hash 1\n" + std::string(63, 'a') + "g\n"},
      {"other header", "velmir dat hash 2\n" + std::string(64, 'a') + "\n"},
      {"header only", "velmir dat hash 1\n"},
      {"empty", ""},
  };
  for (const auto& [name, text] : cases) {
    Set set;
    const std::string print = run([&](Pace& pace) { return fingerprint(set.world, pace); });
    std::filesystem::create_directories(set.cache());
    const auto path = set.cache() / dat_hash_file_name(print);
    write_file(path, text);
    const auto hash = run([&](Pace& pace) { return dat_hash(set.world, set.cache(), pace); });
    ASSERT_TRUE(hash.has_value()) << name;
    EXPECT_TRUE(hash->hashed_whole) << name;
    const std::string real = b3sum_of(set.folder / "world_portal.dat");
    EXPECT_EQ(hash->hash, real) << name;
    EXPECT_EQ(read_file(path), "velmir dat hash 1\n" + real + "\n") << name;
  }
}

TEST(CacheFiles, ARememberedHashIsTakenAsWritten) {
  Set set;
  const std::string remembered = "ABCDEF0123456789" + std::string(48, 'F');
  for (const std::string& line_end : {std::string("\n"), std::string("\r\n")}) {
    for (const auto& file : {set.world, set.other}) {
      const std::string print = run([&](Pace& pace) { return fingerprint(file, pace); });
      std::filesystem::create_directories(set.cache());
      write_file(set.cache() / dat_hash_file_name(print),
                 "velmir dat hash 1" + line_end + remembered + line_end + "anything after\n");
    }
    const auto name = set.name({set.world, set.other, nullptr, nullptr});
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(name->hashed_whole, 0U);
    EXPECT_EQ(name->file_name, "ABCDEF0123456789-ABCDEF0123456789.txt");
  }
}

TEST(CacheFiles, AnUnwritableCacheFolderStillGivesTheHash) {
  Set set;
  // The cache folder's place is taken by a file: nothing can be written below it.
  write_file(set.folder / "blocked", "x");
  const auto hash =
      run([&](Pace& pace) { return dat_hash(set.world, set.folder / "blocked" / "cache", pace); });
  ASSERT_TRUE(hash.has_value());
  EXPECT_TRUE(hash->hashed_whole);
  EXPECT_EQ(hash->hash, b3sum_of(set.folder / "world_portal.dat"));
}

}  // namespace
}  // namespace ostrel::object_identity
