#pragma once

// What the data-set tests share: base data sets written into fresh folders, the overlays the
// landed overlay writer makes over them, a configuration with no data folder, a cache folder
// set for the calling thread, a patcher over a world's overlay folder with a fixed clock, and
// the data-patch messages a server sends.

#include <ostrel/client-config/config.hpp>
#include <ostrel/client-config/files.hpp>
#include <ostrel/dat/digest.hpp>
#include <ostrel/dat/layout.hpp>
#include <ostrel/dat/overlay.hpp>
#include <ostrel/dat/overlay_writer.hpp>
#include <ostrel/dat/store.hpp>
#include <ostrel/data-sets/ddd.hpp>
#include <ostrel/data-sets/overlay_target.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/protocol/data_messages.hpp>

#include "dat_builder.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace datasets_test {

namespace fs = std::filesystem;
namespace dat = ostrel::dat;
namespace client_config = ostrel::client_config;
namespace protocol = ostrel::protocol;
using dattest::Bytes;
using dattest::pattern;
using ostrel::primitives::DataId;

using Records = std::map<std::uint32_t, Bytes>;

// Iteration numbers of the three releases.
struct Iterations {
  std::optional<std::uint32_t> portal;
  std::optional<std::uint32_t> cell;
  std::optional<std::uint32_t> local;
};
inline constexpr Iterations kEndOfRetail{2072, 982, 994};
inline constexpr Iterations kLaunch{102, 67, std::nullopt};
inline constexpr Iterations kFebruary2005{2112, 1593, std::nullopt};

inline void write_container(const fs::path& path, dattest::Era era, std::uint32_t block,
                            const Records& records, std::optional<std::uint32_t> iteration,
                            std::uint32_t data_set = 1) {
  dattest::RawDat out(era, block);
  out.data_set = data_set;
  for (const auto& [id, bytes] : records) {
    out.add(id, bytes);
  }
  if (iteration && era == dattest::Era::Modern) {
    out.add(dat::kIterationListId.value, dattest::iteration_record(1, {*iteration}));
  } else if (iteration) {
    out.classic_iteration = *iteration;
  }
  out.finish();
  out.save(path);
}

// A modern set in the folder; a file whose iteration is none is left out.
inline void write_modern(const fs::path& folder, Iterations numbers = kEndOfRetail,
                         const Records& portal = {}, const Records& cell = {},
                         const Records& local = {}) {
  fs::create_directories(folder);
  if (numbers.portal) {
    write_container(folder / "client_portal.dat", dattest::Era::Modern, 1024, portal,
                    numbers.portal, 1);
  }
  if (numbers.cell) {
    write_container(folder / "client_cell_1.dat", dattest::Era::Modern, 256, cell, numbers.cell, 2);
  }
  if (numbers.local) {
    write_container(folder / "client_local_English.dat", dattest::Era::Modern, 1024, local,
                    numbers.local, 3);
  }
}

inline void write_classic(const fs::path& folder, Iterations numbers = kLaunch,
                          const Records& portal = {}, const Records& cell = {}) {
  fs::create_directories(folder);
  write_container(folder / "portal.dat", dattest::Era::Classic, 1024, portal, numbers.portal);
  write_container(folder / "cell.dat", dattest::Era::Classic, 256, cell, numbers.cell);
}

inline Bytes file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The SHA-256 digest of the bytes, from the library the tests trust on their own.
inline dat::Digest sha256(std::span<const std::uint8_t> bytes) {
  dat::Digest out{};
  SHA256(bytes.data(), bytes.size(), out.data());
  return out;
}

inline std::string hex_of(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::uint8_t byte : bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 15]);
  }
  return out;
}

// A configuration that opens no data and connects nowhere.
inline client_config::Config quiet_config() {
  client_config::Config config = client_config::Config::defaults();
  config.dat_dir.clear();
  config.connect = false;
  config.host.clear();
  config.prefs_path = "UserPreferences.ini";
  return config;
}

// A configuration connecting to host:port.
inline client_config::Config connecting(std::string host, std::int32_t port) {
  client_config::Config config = quiet_config();
  config.connect = true;
  config.host = std::move(host);
  config.port = port;
  return config;
}

// The calling thread's file host with its cache folder at a given path (or none).
class CacheDir {
 public:
  explicit CacheDir(std::optional<fs::path> folder) {
    slot() = std::move(folder);
    client_config::FileHost host = client_config::DISK;
    host.cache_dir = +[]() { return slot(); };
    client_config::set_thread_host(host);
  }
  ~CacheDir() { client_config::set_thread_host(std::nullopt); }
  CacheDir(const CacheDir&) = delete;
  CacheDir& operator=(const CacheDir&) = delete;

 private:
  static std::optional<fs::path>& slot() {
    static thread_local std::optional<fs::path> folder;
    return folder;
  }
};

inline dat::RetailDatStore open_modern(const fs::path& folder) {
  auto store = dat::RetailDatStore::open_dir(folder);
  EXPECT_TRUE(store.has_value()) << store.error().message();
  return std::move(store).value();
}

inline dat::OverlayDir overlay_at(const fs::path& folder) {
  auto dir = dat::OverlayDir::at(folder);
  EXPECT_TRUE(dir.has_value()) << dir.error().message();
  return std::move(dir).value();
}

// An overlay container of the slot made with the overlay writer over the store's base file,
// holding the records and deletions given.
inline void make_overlay(const dat::OverlayDir& dir, const dat::RetailDatStore& store,
                         dat::ModernDat slot, std::string_view world_key,
                         const Records& records = {},
                         const std::vector<dat::Tombstone>& deletions = {}) {
  const dat::SharedDat base = store.target_file(slot);
  ASSERT_TRUE(base);
  auto writer = dir.writer(slot, *base, base->path().filename().string(), world_key, /*date=*/1000);
  ASSERT_TRUE(writer.has_value()) << writer.error().message();
  for (const auto& [id, bytes] : records) {
    ASSERT_TRUE(writer->put(DataId{id}, bytes, 1, 1, 1000).has_value());
  }
  for (const dat::Tombstone& deletion : deletions) {
    ASSERT_TRUE(writer->tombstone(DataId{deletion.id}, deletion.mask, deletion.iter).has_value());
  }
  ASSERT_TRUE(writer->flush(1000).has_value());
}

// A record as a server sends it: plain, or as a declared length and a zlib stream made with
// zlib's own compressor.
inline protocol::DddData record(ostrel::data_sets::Slot slot, std::uint32_t id, Bytes contents,
                                std::uint32_t iteration = 7, bool compress = false) {
  const ostrel::data_sets::WireSlot wire = ostrel::data_sets::wire_of(slot);
  protocol::DddData data;
  data.dat_file_type = wire.dat_file_type;
  data.dat_file_id = wire.dat_file_id;
  data.resource_type = 0;
  data.resource_id = id;
  data.iteration = iteration;
  data.version = 1;
  if (compress) {
    uLongf length = compressBound(static_cast<uLong>(contents.size()));
    Bytes stream(length);
    EXPECT_EQ(
        compress2(stream.data(), &length, contents.data(), static_cast<uLong>(contents.size()), 6),
        Z_OK);
    stream.resize(length);
    Bytes body;
    const auto declared = static_cast<std::uint32_t>(contents.size());
    for (int shift = 0; shift < 32; shift += 8) {
      body.push_back(static_cast<std::uint8_t>(declared >> shift));
    }
    body.insert(body.end(), stream.begin(), stream.end());
    data.compressed = 1;
    data.data = std::move(body);
  } else {
    data.data = std::move(contents);
  }
  data.data_size = static_cast<std::uint32_t>(data.data.size() + 4);
  return data;
}

inline protocol::PatchRevision revision(ostrel::data_sets::Slot slot, std::uint32_t iteration,
                                        std::vector<std::uint32_t> downloads,
                                        std::vector<std::uint32_t> purges = {}) {
  const ostrel::data_sets::WireSlot wire = ostrel::data_sets::wire_of(slot);
  return {wire.dat_file_type, wire.dat_file_id, iteration, std::move(downloads), std::move(purges)};
}

inline constexpr std::int64_t kNow = 1'700'000'000;

inline ostrel::data_sets::UnixClock fixed_clock() {
  return [] { return kNow; };
}

// The lines logged at a level on a target.
inline std::vector<std::string> lines_at(const ostrel::primitives::log::Capture& capture,
                                         ostrel::primitives::log::Level level,
                                         ostrel::primitives::log::Target target) {
  std::vector<std::string> out;
  for (const auto& line : capture.lines()) {
    if (line.level == level && line.target == target.name()) {
      out.push_back(line.text);
    }
  }
  return out;
}

}  // namespace datasets_test
