// Cross-checks BC7 decoding against Pillow's block decoder (Debian's python3-pil), an
// implementation written apart from ours. Skipped when no Python with Pillow is installed.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostrel/codecs/bc7.hpp>
#include <ostrel/codecs/block_bc.hpp>

namespace ostrel::codecs {
namespace {

namespace fs = std::filesystem;

constexpr const char* kScript = R"(import sys
from PIL import Image
width, height = int(sys.argv[1]), int(sys.argv[2])
with open(sys.argv[3], "rb") as source:
    data = source.read()
image = Image.frombytes("RGBA", (width, height), data, "bcn", 7)
with open(sys.argv[4], "wb") as target:
    target.write(image.tobytes())
)";

// The Python that has Pillow: Debian's own first (python3-pil installs for it), then
// whichever python3 the path finds.
std::string python_with_pillow() {
  for (const std::string candidate : {"/usr/bin/python3", "python3"}) {
    const std::string probe = candidate + " -c 'import PIL.Image' >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) {
      return candidate;
    }
  }
  return {};
}

class Bc7AgainstPillow : public ::testing::Test {
 protected:
  void SetUp() override {
    python_ = python_with_pillow();
    if (python_.empty()) {
      GTEST_SKIP() << "no python3 with Pillow (Debian package python3-pil): BC7 decoding is "
                      "not cross-checked";
    }
    folder_ = fs::temp_directory_path() /
              ("ostrel_bc7_pillow_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    std::ofstream(folder_ / "decode.py") << kScript;
  }
  void TearDown() override {
    if (!folder_.empty()) {
      std::error_code ignored;
      fs::remove_all(folder_, ignored);
    }
  }

  // Pillow's RGBA pixels for a row of blocks 4 pixels high.
  std::vector<std::uint8_t> pillow_decode(const std::vector<std::uint8_t>& blocks) {
    const std::size_t width = blocks.size() / 16 * 4;
    {
      std::ofstream out(folder_ / "blocks.bin", std::ios::binary);
      out.write(reinterpret_cast<const char*>(blocks.data()),
                static_cast<std::streamsize>(blocks.size()));
    }
    const std::string command = python_ + " '" + (folder_ / "decode.py").string() + "' " +
                                std::to_string(width) + " 4 '" + (folder_ / "blocks.bin").string() +
                                "' '" + (folder_ / "pixels.bin").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(folder_ / "pixels.bin", std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  void expect_same_as_pillow(const std::vector<std::uint8_t>& blocks) {
    const auto width = static_cast<std::uint32_t>(blocks.size() / 16 * 4);
    const auto ours = block_codec::decode(BlockFormat::Bc7, width, 4, blocks);
    ASSERT_TRUE(ours.has_value());
    const std::vector<std::uint8_t> theirs = pillow_decode(blocks);
    ASSERT_EQ(theirs.size(), ours->size());
    // Report the first differing block rather than thousands of bytes.
    for (std::size_t x = 0; x < width; ++x) {
      for (std::size_t y = 0; y < 4; ++y) {
        for (std::size_t c = 0; c < 4; ++c) {
          const std::size_t at = (y * width + x) * 4 + c;
          ASSERT_EQ((*ours)[at], theirs[at])
              << "block " << x / 4 << ", texel (" << x % 4 << ", " << y << "), channel " << c;
        }
      }
    }
  }

  std::string python_;
  fs::path folder_;
};

TEST_F(Bc7AgainstPillow, RandomModeFiveAndSixBlocksDecodeAlike) {
  std::mt19937 random(17);
  std::vector<std::uint8_t> blocks;
  for (int n = 0; n < 512; ++n) {
    std::uint8_t block[16];
    for (auto& b : block) {
      b = static_cast<std::uint8_t>(random());
    }
    // Mode 6 (0x40 in the low seven bits) or mode 5 (0x20 in the low six), any rotation.
    if (n % 2 == 0) {
      block[0] = static_cast<std::uint8_t>((block[0] & 0x80) | 0x40);
    } else {
      block[0] = static_cast<std::uint8_t>((block[0] & 0xC0) | 0x20);
    }
    blocks.insert(blocks.end(), block, block + 16);
  }
  expect_same_as_pillow(blocks);
}

TEST_F(Bc7AgainstPillow, EncodedPicturesDecodeAlike) {
  std::mt19937 random(23);
  std::vector<std::uint8_t> blocks;
  for (int n = 0; n < 256; ++n) {
    block_codec::BlockTexels texels{};
    const int kind = n % 4;
    for (std::size_t i = 0; i < 16; ++i) {
      for (std::size_t c = 0; c < 4; ++c) {
        int v = 0;
        switch (kind) {
          case 0:  // noise
            v = static_cast<int>(random() % 256);
            break;
          case 1:  // ramp
            v = static_cast<int>((n * 7 + 13 * c + 9 * i) % 256);
            break;
          case 2:  // edge with a cut-out alpha
            v = (i % 4) < 2 ? 30 + 50 * static_cast<int>(c) : 240 - 40 * static_cast<int>(c);
            break;
          default:  // one colour, alpha varying
            v = c == 3 ? static_cast<int>(random() % 256) : 11 + 40 * static_cast<int>(c);
            break;
        }
        texels[4 * i + c] = static_cast<std::uint8_t>(v);
      }
    }
    const block_codec::Bc7Block block = block_codec::bc7_block(texels);
    blocks.insert(blocks.end(), block.begin(), block.end());
  }
  expect_same_as_pillow(blocks);
}

}  // namespace
}  // namespace ostrel::codecs
