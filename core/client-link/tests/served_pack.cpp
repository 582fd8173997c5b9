#include <ostrel/client-link/served_pack.hpp>

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace ostrel::client_link {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The digest by OpenSSL's one-shot call, apart from the incremental one the code uses.
std::string reference_sha256(const Bytes& bytes) {
  std::uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr), 1);
  std::string hex;
  for (unsigned i = 0; i < length; ++i) {
    hex += fmt::format("{:02x}", digest[i]);
  }
  return hex;
}

Bytes pack_bytes(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  }
  return bytes;
}

std::string status_with_pack(std::string_view path, std::string_view sha, std::string_view bytes) {
  return fmt::format(R"({{"art_pack":{{"path":"{}","sha256":"{}","bytes":{}}}}})", path, sha,
                     bytes);
}

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class ServedPackFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    base = fs::temp_directory_path() /
           fmt::format("served-pack-{}-{}",
                       ::testing::UnitTest::GetInstance()->current_test_info()->name(),
                       static_cast<const void*>(this));
    fs::remove_all(base);
    folder = served_pack::folder(base, "world.example-9000");
  }
  void TearDown() override { fs::remove_all(base); }

  PackOffer offer_of(const Bytes& body) const {
    return {"https://world.example/pack.dat", reference_sha256(body), body.size()};
  }

  fs::path base;
  fs::path folder;
};

TEST(ServedPack, Sha256HexMatchesTheReferenceDigest) {
  for (const std::size_t size : {0U, 1U, 55U, 64U, 1000U}) {
    const Bytes bytes = pack_bytes(size, 3);
    EXPECT_EQ(served_pack::sha256_hex(bytes), reference_sha256(bytes)) << size;
  }
}

TEST(ServedPack, OfferReadsTheStatusDocument) {
  const std::string sha(64, 'a');
  const auto offer = served_pack::offer("https://world.example/v1/world",
                                        status_with_pack("/packs/a.dat", sha, "42"));
  ASSERT_TRUE(offer);
  EXPECT_EQ(*offer, (PackOffer{"https://world.example/packs/a.dat", sha, 42}));

  struct Case {
    std::string status_address;
    std::string document;
    const char* why;
  };
  const std::vector<Case> refused = {
      {"https://world.example/", status_with_pack("/a.dat", std::string(64, 'A'), "1"),
       "upper case"},
      {"https://world.example/", status_with_pack("/a.dat", std::string(63, 'a'), "1"),
       "63 digits"},
      {"https://world.example/", status_with_pack("/a.dat", std::string(65, 'a'), "1"),
       "65 digits"},
      {"https://world.example/", status_with_pack("/a.dat", std::string(63, 'a') + "g", "1"),
       "not hex"},
      {"https://world.example/", status_with_pack("/a.dat", sha, "-1"), "negative size"},
      {"https://world.example/", status_with_pack("/a.dat", sha, "1.5"), "fractional size"},
      {"https://world.example/", status_with_pack("/a.dat", sha, "\"1\""), "size as text"},
      {"https://world.example/", status_with_pack("//evil.example/a.dat", sha, "1"), "other host"},
      {"https://world.example/", status_with_pack("/a b.dat", sha, "1"), "a blank"},
      {"https://world.example/", status_with_pack("/a\\\\b.dat", sha, "1"), "a backslash"},
      {"https://world.example/", status_with_pack("/a\\u3000b.dat", sha, "1"), "ideographic space"},
      {"https://user@world.example/", status_with_pack("/a.dat", sha, "1"), "no origin"},
      {"https://world.example/", R"({"places":"/p"})", "no art_pack"},
      {"https://world.example/", "{", "not JSON"},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(served_pack::offer(c.status_address, c.document)) << c.why;
  }
}

TEST_F(ServedPackFolder, TheSizeCapIsHalfAGibibyteAndIsCheckedBeforeFetching) {
  int fetches = 0;
  const ByteFetch fetch = [&](std::string_view,
                              std::uint64_t) -> std::expected<Bytes, std::string> {
    ++fetches;
    return std::unexpected("no server here");
  };
  PackOffer offer{"https://world.example/p.dat", std::string(64, 'a'), 0x20000001};
  const auto over = served_pack::obtain(offer, folder, fetch);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "it is 512 MB, and a world's art pack may be at most 512 MB");
  EXPECT_EQ(fetches, 0);

  offer.bytes = 0x20000000;
  const auto at_cap = served_pack::obtain(offer, folder, fetch);
  ASSERT_FALSE(at_cap);
  EXPECT_EQ(at_cap.error(), "no server here");
  EXPECT_EQ(fetches, 1);
}

TEST_F(ServedPackFolder, ADownloadIsCheckedKeptAndOlderPacksGo) {
  const Bytes body = pack_bytes(5000, 11);
  const PackOffer offer = offer_of(body);
  fs::create_directories(folder);
  write_file(folder / "0123456789abcdef.dat", {1, 2, 3});
  write_file(folder / "notes.txt", {4});
  std::vector<std::pair<std::string, std::uint64_t>> asked;
  const ByteFetch fetch = [&](std::string_view address,
                              std::uint64_t limit) -> std::expected<Bytes, std::string> {
    asked.emplace_back(address, limit);
    return body;
  };
  const auto kept = served_pack::obtain(offer, folder, fetch);
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(*kept, folder / (offer.sha256.substr(0, 16) + ".dat"));
  EXPECT_EQ(*kept, served_pack::kept_file(folder, offer));
  EXPECT_EQ(read_file(*kept), body);
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::uint64_t>>{{offer.url, body.size()}}));
  EXPECT_EQ(names_in(folder), (std::set<std::string>{kept->filename().string(), "notes.txt"}));

  // A second ask finds the kept copy and fetches nothing.
  const auto again = served_pack::obtain(offer, folder, fetch);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *kept);
  EXPECT_EQ(asked.size(), 1U);
}

TEST_F(ServedPackFolder, AKeptFileWithOneByteChangedIsFetchedAgain) {
  const Bytes body = pack_bytes(300, 5);
  const PackOffer offer = offer_of(body);
  fs::create_directories(folder);
  Bytes damaged = body;
  damaged[150] ^= 0x01;
  write_file(served_pack::kept_file(folder, offer), damaged);
  int fetches = 0;
  const auto kept = served_pack::obtain(offer, folder, [&](std::string_view, std::uint64_t) {
    ++fetches;
    return std::expected<Bytes, std::string>(body);
  });
  ASSERT_TRUE(kept);
  EXPECT_EQ(fetches, 1);
  EXPECT_EQ(read_file(*kept), body);
}

TEST_F(ServedPackFolder, ABodyThatIsNotTheOfferReplacesNothing) {
  const Bytes body = pack_bytes(64, 9);
  const PackOffer offer = offer_of(body);
  fs::create_directories(folder);
  write_file(folder / "older.dat", {7});

  Bytes other = body;
  other[0] ^= 0xFF;
  const auto wrong_digest = served_pack::obtain(
      offer, folder,
      [&](std::string_view, std::uint64_t) { return std::expected<Bytes, std::string>(other); });
  ASSERT_FALSE(wrong_digest);
  EXPECT_EQ(wrong_digest.error(),
            "what https://world.example/pack.dat sent is not the pack the world's status named");

  const auto short_body = served_pack::obtain(offer, folder, [&](std::string_view, std::uint64_t) {
    return std::expected<Bytes, std::string>(Bytes(body.begin(), body.end() - 1));
  });
  ASSERT_FALSE(short_body);
  EXPECT_EQ(short_body.error(),
            "https://world.example/pack.dat sent 63 bytes, and the world's status named 64");
  EXPECT_EQ(names_in(folder), std::set<std::string>{"older.dat"});
}

TEST_F(ServedPackFolder, TwoDownloadsForOneWorldLeaveOneWholeCopy) {
  const Bytes body = pack_bytes(100000, 1);
  const PackOffer offer = offer_of(body);
  // The first download's fetch runs the second download to its end before it answers, as two
  // threads choosing the same world one after the other would.
  std::expected<fs::path, std::string> inner = std::unexpected("not run");
  bool nested = false;
  const ByteFetch fetch = [&](std::string_view,
                              std::uint64_t) -> std::expected<Bytes, std::string> {
    if (!nested) {
      nested = true;
      inner = served_pack::obtain(offer, folder, [&](std::string_view, std::uint64_t) {
        return std::expected<Bytes, std::string>(body);
      });
    }
    return body;
  };
  // The kept file does not match yet when the first download starts.
  const auto outer = served_pack::obtain(offer, folder, fetch);
  ASSERT_TRUE(inner) << inner.error();
  ASSERT_TRUE(outer) << outer.error();
  EXPECT_EQ(*inner, *outer);
  EXPECT_EQ(read_file(*outer), body);
  EXPECT_EQ(names_in(folder), std::set<std::string>{outer->filename().string()});
}

}  // namespace
}  // namespace ostrel::client_link
