#include <ostrel/object-identity/digest.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "identity_support.hpp"
#include "temp_folder.hpp"

namespace ostrel::object_identity {
namespace {

using identitytest::b3sum_of;

TEST(Blake3, AgreesWithB3sumAcrossChunkAndPieceBoundaries) {
  dattest::TempFolder folder;
  // Lengths around BLAKE3's 64-byte blocks and 1,024-byte chunks and many chunks, which
  // exercise the SIMD kernels' wide paths.
  for (const std::size_t length : {0UZ, 1UZ, 63UZ, 64UZ, 65UZ, 1023UZ, 1024UZ, 1025UZ, 70000UZ}) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
      bytes[i] = static_cast<std::uint8_t>((i * 131 + 7) % 251);
    }
    const auto path = folder.path() / ("chunk-" + std::to_string(length));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(length));
    const std::string expected = b3sum_of(path);
    ASSERT_EQ(expected.size(), 64U) << "b3sum must be installed";

    Blake3 whole;
    whole.update(bytes);
    EXPECT_EQ(whole.hex(), expected) << length;
    // Fed in uneven pieces, the digest is the same.
    Blake3 pieces;
    for (std::size_t at = 0; at < length;) {
      const std::size_t take = std::min<std::size_t>(length - at, 1 + (at % 97));
      pieces.update(std::span(bytes).subspan(at, take));
      at += take;
    }
    EXPECT_EQ(pieces.hex(), expected) << length;
  }
}

TEST(Blake3, U32IsFourLittleEndianBytes) {
  Blake3 words;
  words.update_u32(0x04030201U);
  Blake3 bytes;
  bytes.update(std::vector<std::uint8_t>{1, 2, 3, 4});
  EXPECT_EQ(words.hex(), bytes.hex());
}

}  // namespace
}  // namespace ostrel::object_identity
