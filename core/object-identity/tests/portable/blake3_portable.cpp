// The portable BLAKE3 build alone (no SIMD kernel), checked against b3sum over inputs long
// enough to take every path of the tree hashing.

#include <blake3.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string hex(const std::array<std::uint8_t, BLAKE3_OUT_LEN>& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t byte : digest) {
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0xF]);
  }
  return out;
}

TEST(Blake3Portable, AgreesWithB3sum) {
  for (const std::size_t length : {0UZ, 3UZ, 1024UZ, 5000UZ, 200000UZ}) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
      bytes[i] = static_cast<std::uint8_t>((i * 7 + 3) % 253);
    }
    // b3sum reads the same bytes from its standard input.
    const std::string path = testing::TempDir() + "blake3-portable-" + std::to_string(length);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    if (!bytes.empty()) {
      ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    }
    std::fclose(file);
    std::FILE* pipe = ::popen(("b3sum --no-names < '" + path + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[128] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    std::remove(path.c_str());
    ASSERT_TRUE(got) << "b3sum must be installed";
    const std::string expected = std::string(line).substr(0, 64);

    blake3_hasher hasher;
    blake3_hasher_init(&hasher);
    blake3_hasher_update(&hasher, bytes.data(), bytes.size());
    std::array<std::uint8_t, BLAKE3_OUT_LEN> digest{};
    blake3_hasher_finalize(&hasher, digest.data(), digest.size());
    EXPECT_EQ(hex(digest), expected) << length;
  }
}

}  // namespace
