// The overlay bookkeeping records and the identity digests, pinned byte for byte.

#include <ostrel/dat/container.hpp>
#include <ostrel/dat/digest.hpp>
#include <ostrel/dat/manifest.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "dat_builder.hpp"

namespace ostrel::dat {
namespace {

using dattest::Bytes;

void put_u32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
}

DatFile open_bytes(const Bytes& bytes) {
  auto file = DatFile::from_storage("m.dat", std::make_shared<MemoryFile>(bytes));
  EXPECT_TRUE(file.has_value()) << file.error().message();
  return std::move(*file);
}

TEST(Manifest, EncodedSizesVersionsAndFlags) {
  ContainerManifest manifest;
  manifest.world_key = "alpha";
  manifest.base_name = "cell.dat";
  auto plain = manifest.encode();
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->size(), 69U);
  EXPECT_EQ(Bytes(plain->begin(), plain->begin() + 8), (Bytes{'V', 'O', 'V', 'L', 1, 0, 0, 0}));
  manifest.base_records = Digest{};
  manifest.base_records->fill(0xAB);
  manifest.exact_iterations = true;
  manifest.hashes[0x06000001] = overlay::record_hash(Bytes{1, 2, 3});
  auto full = manifest.encode();
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->size(), 101U + 36);
  EXPECT_EQ((*full)[4], 2);
  EXPECT_EQ((*full)[10 + 5 + 2 + 8 + 32 + 4], 3);  // flags
  auto back = ContainerManifest::decode(*full);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, manifest);
}

TEST(Manifest, VersionOneIgnoresTheRecordsFlag) {
  Bytes record{'V', 'O', 'V', 'L'};
  put_u32(record, 1);
  record.insert(record.end(), {1, 0, 'w', 0, 0});
  record.insert(record.end(), 32, 7);
  put_u32(record, 4);  // base_iterations
  put_u32(record, 2);  // flags: records present, which version 1 cannot say
  put_u32(record, 0);  // read as the hash count
  auto manifest = ContainerManifest::decode(record);
  ASSERT_TRUE(manifest.has_value()) << manifest.error().message();
  EXPECT_FALSE(manifest->base_records.has_value());
  EXPECT_EQ(manifest->base_iterations, 4U);
}

TEST(Manifest, DecodeRefusals) {
  Bytes seven{'V', 'O', 'V', 'L', 1, 0, 0};
  EXPECT_EQ(ContainerManifest::decode(seven).error(), DatError::overrun(1));
  Bytes long_key{'V', 'O', 'V', 'L', 1, 0, 0, 0, 5, 0, 'a', 'b'};
  EXPECT_EQ(ContainerManifest::decode(long_key).error(), DatError::overrun(3));
  Bytes wrong{'V', 'O', 'V', 'X', 1, 0, 0, 0};
  EXPECT_EQ(ContainerManifest::decode(wrong).error(), DatError::not_found(kManifestId));
  ContainerManifest manifest;
  auto bytes = *manifest.encode();
  bytes.push_back(0);
  EXPECT_EQ(ContainerManifest::decode(bytes).error(), DatError::trailing(1));
}

TEST(Manifest, TextsBeyondTheLengthFieldAreRefused) {
  ContainerManifest manifest;
  manifest.world_key = std::string(70000, 'k');
  auto encoded = manifest.encode();
  ASSERT_FALSE(encoded.has_value());
  EXPECT_EQ(encoded.error().kind, DatError::Kind::TooLarge);
  manifest.world_key = std::string(65535, 'k');
  EXPECT_TRUE(manifest.encode().has_value());
}

TEST(Manifest, InvalidUtf8BecomesReplacementCharacters) {
  ContainerManifest manifest;
  manifest.world_key =
      "a\xFF"
      "b";
  auto back = ContainerManifest::decode(*manifest.encode());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->world_key,
            "a\xEF\xBF\xBD"
            "b");
}

TEST(Tombstones, DecodeCases) {
  Bytes one;
  put_u32(one, 1);
  put_u32(one, 0x01000005);
  put_u32(one, 0xFFFF0000);
  put_u32(one, 9);
  auto markers = decode_tombstones(one);
  ASSERT_TRUE(markers.has_value());
  EXPECT_EQ(*markers, (std::vector<Tombstone>{{0x01000005, 0xFFFF0000, 9}}));
  EXPECT_EQ(encode_tombstones(*markers), one);
  Bytes two = one;
  two[0] = 2;
  EXPECT_EQ(decode_tombstones(two).error(), DatError::overrun(4));
  Bytes over = one;
  put_u32(over, 0);
  EXPECT_EQ(decode_tombstones(over).error(), DatError::trailing(4));
  EXPECT_TRUE(decode_tombstones(Bytes{0, 0, 0, 0})->empty());
  EXPECT_EQ(decode_tombstones(Bytes{0, 0, 0, 0, 0}).error(), DatError::trailing(1));
  // A huge declared count reserves nothing beyond what the bytes can carry.
  Bytes huge{0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(decode_tombstones(huge).error(), DatError::overrun(4));
}

TEST(Digest, Sha256AndHex) {
  EXPECT_EQ(overlay::hex(overlay::record_hash(dattest::bytes_of("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(overlay::hex(Bytes{0x00, 0x0A, 0xFF}), "000aff");
  EXPECT_EQ(overlay::world_hash(Bytes{1}), overlay::record_hash(Bytes{1}));
}

TEST(Digest, EmptyContainerInputs) {
  dattest::RawDat raw(dattest::Era::Modern, 256);
  raw.finish();
  DatFile file = open_bytes(raw.bytes);
  Bytes layout = dattest::bytes_of("velmir dat fingerprint 1");
  for (std::uint32_t v : {256U, 1U, 0U, raw.root, 0U, 0U, 0U}) {
    put_u32(layout, v);
  }
  ASSERT_EQ(layout.size(), 52U);
  EXPECT_EQ(overlay::fingerprint(file), overlay::record_hash(layout));
  Bytes records = dattest::bytes_of("velmir dat records 1");
  put_u32(records, 0);
  EXPECT_EQ(*overlay::records_digest(file), overlay::record_hash(records));
  EXPECT_TRUE(file.identity().layout.get().has_value());
}

TEST(Digest, RecordsDigestIgnoresPlacementAndDates) {
  auto build = [](bool scattered, std::uint32_t date, bool classic) {
    dattest::RawDat raw(classic ? dattest::Era::Classic : dattest::Era::Modern, 256);
    if (scattered) {
      raw.new_block();  // pushes every chain to other offsets
      raw.new_block();
    }
    raw.add(0x06000001, dattest::pattern(700, 1), scattered).date = date;
    raw.add(0x06000002, dattest::pattern(3, 2)).date = date;
    raw.add(0x06000003, {});
    raw.finish();
    return raw.bytes;
  };
  DatFile a = open_bytes(build(false, 5, false));
  DatFile dated = open_bytes(build(false, 6, false));
  EXPECT_NE(overlay::fingerprint(a), overlay::fingerprint(dated));
  EXPECT_EQ(*overlay::records_digest(a), *overlay::records_digest(dated));
  DatFile moved = open_bytes(build(true, 5, false));
  EXPECT_NE(overlay::fingerprint(a), overlay::fingerprint(moved));
  EXPECT_EQ(*overlay::records_digest(a), *overlay::records_digest(moved));

  // The same records laid out elsewhere, expected input built by hand.
  Bytes input = dattest::bytes_of("velmir dat records 1");
  put_u32(input, 0);
  for (auto [id, bytes] :
       {std::pair{0x06000001U, dattest::pattern(700, 1)},
        std::pair{0x06000002U, dattest::pattern(3, 2)}, std::pair{0x06000003U, Bytes{}}}) {
    put_u32(input, id);
    put_u32(input, static_cast<std::uint32_t>(bytes.size()));
    const Digest d = overlay::record_hash(bytes);
    input.insert(input.end(), d.begin(), d.end());
  }
  EXPECT_EQ(*overlay::records_digest(a), overlay::record_hash(input));
  DatFile classic = open_bytes(build(false, 0, true));
  DatFile modern = open_bytes(build(false, 0, false));
  EXPECT_NE(overlay::fingerprint(classic), overlay::fingerprint(modern));
}

TEST(Digest, RecordsDigestRefusesWhatAReadRefuses) {
  // Each damage leaves the directory readable and one record that a read refuses; the
  // records digest, which walks every chain itself, must refuse it with the same error.
  constexpr std::uint32_t kId = 0x01000001;
  const auto record = dattest::pattern(3000, 9);
  auto retarget = [](dattest::RawDat& d, std::uint32_t offset, std::uint32_t size) {
    d.rewrite_node(d.root, {{kId, offset, size}, d.records[1]}, {});
  };
  struct Case {
    const char* name;
    std::function<void(dattest::RawDat&)> damage;
    std::function<DatError(const dattest::RawDat&)> expected;
  };
  const std::vector<Case> cases = {
      {"size over what the file holds",
       [&](dattest::RawDat& d) { retarget(d, d.records[0].offset, 0xFFFFFFF0); },
       [](const dattest::RawDat&) { return DatError::too_large(0xFFFFFFF0, DataId{kId}); }},
      {"size over the file behind a header claiming a huge file",
       [&](dattest::RawDat& d) {
         d.put(d.file_size_field(), 0xFFFFFC00);
         retarget(d, d.records[0].offset, 0x40000000);
       },
       [](const dattest::RawDat&) { return DatError::too_large(0x40000000, DataId{kId}); }},
      {"chain ends early", [](dattest::RawDat& d) { d.put(d.next_of(d.records[0].offset), 0); },
       [](const dattest::RawDat&) { return DatError::chain_short(3000 - 2 * 252, DataId{kId}); }},
      {"record with a size and no first block", [&](dattest::RawDat& d) { retarget(d, 0, 40); },
       [](const dattest::RawDat&) { return DatError::chain_short(40, DataId{kId}); }},
      {"first block in the prologue", [&](dattest::RawDat& d) { retarget(d, 0x100, 3000); },
       [](const dattest::RawDat&) { return DatError::block_outside(0x100); }},
      {"chain pointer into the prologue",
       [](dattest::RawDat& d) { d.put(d.records[0].offset, 0x100); },
       [](const dattest::RawDat&) { return DatError::block_outside(0x100); }},
      {"chain pointer past the end",
       [](dattest::RawDat& d) {
         d.put(d.records[0].offset, static_cast<std::uint32_t>(d.bytes.size()));
       },
       [](const dattest::RawDat& d) {
         return DatError::block_outside(static_cast<std::uint32_t>(d.bytes.size()));
       }},
      {"chain pointer off a block boundary",
       [](dattest::RawDat& d) { d.put(d.records[0].offset, d.records[0].offset + 4); },
       [](const dattest::RawDat& d) { return DatError::block_outside(d.records[0].offset + 4); }},
      {"free block inside a chain",
       [](dattest::RawDat& d) {
         const std::uint32_t second = d.next_of(d.records[0].offset);
         d.put(second, d.next_of(second) | 0x80000000);
       },
       [](const dattest::RawDat& d) {
         return DatError::free_block_in_chain(DataId{kId}, d.next_of(d.records[0].offset));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dattest::RawDat raw(dattest::Era::Modern, 256);
    raw.add(kId, record);
    raw.add(0x01000002, dattest::pattern(20, 3));
    raw.finish();
    c.damage(raw);
    const DatError expected = c.expected(raw);
    DatFile file = open_bytes(raw.bytes);
    auto read = file.read(DataId{kId});
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), expected) << read.error().message();
    auto digest = overlay::records_digest(file);
    ASSERT_FALSE(digest.has_value());
    EXPECT_EQ(digest.error(), expected) << digest.error().message();
    EXPECT_FALSE(file.identity().records.get().has_value());
    // The other record still reads: the refusal is the damaged record's alone.
    EXPECT_EQ(file.read(DataId{0x01000002}).value_or(Bytes{}), dattest::pattern(20, 3));
  }
}

TEST(Digest, CompressedRecordHasNoRecordsDigest) {
  dattest::RawDat raw(dattest::Era::Modern, 256);
  raw.add(0x06000001, dattest::pattern(30, 1)).bits = 1;
  raw.finish();
  DatFile file = open_bytes(raw.bytes);
  EXPECT_EQ(overlay::records_digest(file).error(), DatError::compressed(DataId{0x06000001}));
  EXPECT_FALSE(file.identity().records.get().has_value());
  Digest other{};
  EXPECT_TRUE(overlay::is_named_base(file, overlay::fingerprint(file), other));
  EXPECT_FALSE(overlay::is_named_base(file, other, other));
  auto [recorded, present] = overlay::mismatch_names(file, other, other);
  EXPECT_EQ(recorded, "records " + overlay::hex(other));
  EXPECT_EQ(present, "unreadable (" + DatError::compressed(DataId{0x06000001}).message() + ")");
  auto [layout_recorded, layout_present] = overlay::mismatch_names(file, other, std::nullopt);
  EXPECT_EQ(layout_recorded, overlay::hex(other));
  EXPECT_EQ(layout_present, overlay::hex(overlay::fingerprint(file)));
}

TEST(Digest, BaseIterations) {
  dattest::RawDat classic(dattest::Era::Classic, 256);
  classic.classic_iteration = 3;
  classic.finish();
  EXPECT_EQ(overlay::base_iterations(open_bytes(classic.bytes)),
            (std::vector<std::uint32_t>{1, 2, 3}));
  // A damaged header's four billion iterations are capped, not listed.
  dattest::RawDat huge(dattest::Era::Classic, 256);
  huge.classic_iteration = 0xFFFFFFFF;
  huge.finish();
  EXPECT_LE(overlay::base_iterations(open_bytes(huge.bytes)).size(), 0x100000U);
  dattest::RawDat modern(dattest::Era::Modern, 256);
  modern.finish();
  EXPECT_TRUE(overlay::base_iterations(open_bytes(modern.bytes)).empty());
}

}  // namespace
}  // namespace ostrel::dat
