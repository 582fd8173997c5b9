#pragma once

// Data containers and folders made for the launcher's tests.

#include <ostrel/dat/iteration.hpp>
#include <ostrel/dat/layout.hpp>
#include <ostrel/dat/storage.hpp>
#include <ostrel/dat/writer.hpp>
#include <ostrel/launch/settings.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace launchtest {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ostrel-launch-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline void write_text(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

inline std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The launcher's outside addresses as the tests name them: the 1999 world at a host of the
// tests' own.
inline ostrel::launch::ProductSettings test_settings() {
  ostrel::launch::ProductSettings settings;
  settings.kc1999_host = "old.world.test";
  return settings;
}

// A modern container with those header words and one iteration in its iteration list.
inline std::vector<std::uint8_t> modern_container(std::uint32_t data_set, std::uint32_t subset,
                                                  std::uint32_t iteration) {
  using namespace ostrel::dat;
  MemoryFile file;
  DiskFileInfo info;
  info.block_size = 256;
  info.file_size = 1024 + 64 * 256;
  info.data_set = data_set;
  info.data_subset = subset;
  info.eng_pack_vnum = 110;
  info.version_minor = 0x1A01;
  auto writer =
      DatWriter::create_in_as("fixture.dat", std::make_unique<MemoryFile>(file), MODERN, info);
  EXPECT_TRUE(writer.has_value());
  if (writer) {
    const std::int32_t numbers[] = {static_cast<std::int32_t>(iteration)};
    EXPECT_TRUE(writer->save(kIterationListId, iteration::encode(numbers), 1, 0, 0).has_value());
    EXPECT_TRUE(writer->close().has_value());
  }
  return file.snapshot();
}

// A classic container: the block size tells a cell file (256) from a portal file; the
// iteration travels in the header.
inline std::vector<std::uint8_t> classic_container(bool cell, std::uint32_t iteration) {
  using namespace ostrel::dat;
  MemoryFile file;
  DiskFileInfo info;
  info.block_size = cell ? 256 : 1024;
  info.file_size = 1024 + 16 * info.block_size;
  auto writer =
      DatWriter::create_in_as("fixture.dat", std::make_unique<MemoryFile>(file), CLASSIC, info);
  EXPECT_TRUE(writer.has_value());
  if (writer) {
    EXPECT_TRUE(writer->close().has_value());
  }
  std::vector<std::uint8_t> bytes = file.snapshot();
  const std::size_t at = CLASSIC.header.at + *CLASSIC.header.iteration;
  for (int i = 0; i < 4; ++i) {
    bytes[at + i] = static_cast<std::uint8_t>(iteration >> (8 * i));
  }
  return bytes;
}

}  // namespace launchtest
