#include <ostrel/dat/manifest.hpp>

#include <ostrel/dat/layout.hpp>

#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/try.hpp>
#include <ostrel/primitives/utf8.hpp>

#include <algorithm>

namespace ostrel::dat {

namespace {

constexpr std::uint32_t kTombstoneBytes = 12;
constexpr std::uint32_t kHashBytes = 36;

// Bounds-checked reading; a field cut by the record's end is Overrun by the distance from
// the record's end to the end of that field.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  DatResult<void> need(std::size_t count) const {
    if (bytes_.size() - at_ < count) {
      return std::unexpected(DatError::overrun(at_ + count - bytes_.size()));
    }
    return {};
  }
  DatResult<std::uint32_t> u32() {
    OSTREL_TRY_VOID(need(4));
    const std::uint32_t value = primitives::le::u32(bytes_, at_);
    at_ += 4;
    return value;
  }
  DatResult<std::uint16_t> u16() {
    OSTREL_TRY_VOID(need(2));
    const std::uint16_t value = primitives::le::u16(bytes_, at_);
    at_ += 2;
    return value;
  }
  DatResult<std::span<const std::uint8_t>> take(std::size_t count) {
    OSTREL_TRY_VOID(need(count));
    auto out = bytes_.subspan(at_, count);
    at_ += count;
    return out;
  }
  std::size_t left() const { return bytes_.size() - at_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// Invalid UTF-8 becomes U+FFFD, so that a damaged name still compares (and fails to match)
// rather than stopping the read.
std::string lenient_utf8(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto decoded = primitives::utf8::decode_at(text, i);
    if (decoded.code) {
      out.append(text.substr(i, decoded.length));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    i += decoded.length;
  }
  return out;
}

}  // namespace

void write_form(std::string& out, const Tombstone& tombstone) {
  primitives::RecordForm(out, "Tombstone")
      .raw_field("id", primitives::hex(tombstone.id, 8))
      .raw_field("mask", primitives::hex(tombstone.mask, 8))
      .field("iter", tombstone.iter)
      .end();
}

DatResult<std::vector<Tombstone>> decode_tombstones(std::span<const std::uint8_t> bytes) {
  Reader reader(bytes);
  auto count = OSTREL_TRY(reader.u32());
  std::vector<Tombstone> out;
  out.reserve(std::min<std::size_t>(count, bytes.size() / kTombstoneBytes));
  for (std::uint32_t i = 0; i < count; ++i) {
    Tombstone marker;
    auto id = OSTREL_TRY(reader.u32());
    auto mask = OSTREL_TRY(reader.u32());
    auto iter = OSTREL_TRY(reader.u32());
    out.push_back({id, mask, iter});
  }
  if (reader.left() != 0) {
    return std::unexpected(DatError::trailing(reader.left()));
  }
  return out;
}

std::vector<std::uint8_t> encode_tombstones(std::span<const Tombstone> tombstones) {
  std::vector<std::uint8_t> out;
  out.reserve(4 + kTombstoneBytes * tombstones.size());
  primitives::le::append_u32(out, static_cast<std::uint32_t>(tombstones.size()));
  for (const Tombstone& marker : tombstones) {
    primitives::le::append_u32(out, marker.id);
    primitives::le::append_u32(out, marker.mask);
    primitives::le::append_u32(out, marker.iter);
  }
  return out;
}

DatResult<ContainerManifest> ContainerManifest::decode(std::span<const std::uint8_t> bytes) {
  Reader reader(bytes);
  auto magic = OSTREL_TRY(reader.take(4));
  auto version = OSTREL_TRY(reader.u32());
  const bool magic_ok = std::equal(magic.begin(), magic.end(), "VOVL");
  if (!magic_ok || (version != 1 && version != 2)) {
    return std::unexpected(DatError::not_found(kManifestId));
  }
  ContainerManifest manifest;
  for (std::string* text : {&manifest.world_key, &manifest.base_name}) {
    auto length = OSTREL_TRY(reader.u16());
    auto raw = OSTREL_TRY(reader.take(length));
    *text = lenient_utf8(raw);
  }
  auto fingerprint = OSTREL_TRY(reader.take(32));
  std::copy(fingerprint.begin(), fingerprint.end(), manifest.base_fingerprint.begin());
  auto base_iterations = OSTREL_TRY(reader.u32());
  manifest.base_iterations = base_iterations;
  auto flags = OSTREL_TRY(reader.u32());
  if (version >= 2 && (flags & 2) != 0) {
    auto records = OSTREL_TRY(reader.take(32));
    Digest digest;
    std::copy(records.begin(), records.end(), digest.begin());
    manifest.base_records = digest;
  }
  auto count = OSTREL_TRY(reader.u32());
  for (std::uint32_t i = 0; i < count; ++i) {
    auto id = OSTREL_TRY(reader.u32());
    auto hash = OSTREL_TRY(reader.take(32));
    Digest digest;
    std::copy(hash.begin(), hash.end(), digest.begin());
    manifest.hashes[id] = digest;
  }
  if (reader.left() != 0) {
    return std::unexpected(DatError::trailing(reader.left()));
  }
  manifest.exact_iterations = (flags & 1) != 0;
  return manifest;
}

DatResult<std::vector<std::uint8_t>> ContainerManifest::encode() const {
  for (const std::string* text : {&world_key, &base_name}) {
    if (text->size() > kManifestTextLimit) {
      return std::unexpected(DatError::too_large(text->size(), kManifestId));
    }
  }
  std::vector<std::uint8_t> out;
  out.reserve(96 + world_key.size() + base_name.size() + kHashBytes * hashes.size());
  out.insert(out.end(), {'V', 'O', 'V', 'L'});
  primitives::le::append_u32(out, base_records ? 2 : 1);
  for (const std::string* text : {&world_key, &base_name}) {
    primitives::le::append_u16(out, static_cast<std::uint16_t>(text->size()));
    out.insert(out.end(), text->begin(), text->end());
  }
  out.insert(out.end(), base_fingerprint.begin(), base_fingerprint.end());
  primitives::le::append_u32(out, base_iterations);
  primitives::le::append_u32(out, (exact_iterations ? 1U : 0U) | (base_records ? 2U : 0U));
  if (base_records) {
    out.insert(out.end(), base_records->begin(), base_records->end());
  }
  primitives::le::append_u32(out, static_cast<std::uint32_t>(hashes.size()));
  for (const auto& [id, digest] : hashes) {
    primitives::le::append_u32(out, id);
    out.insert(out.end(), digest.begin(), digest.end());
  }
  return out;
}

void write_form(std::string& out, const ContainerManifest& manifest) {
  primitives::RecordForm(out, "ContainerManifest")
      .field("world_key", manifest.world_key)
      .field("base_name", manifest.base_name)
      .field("base_iterations", manifest.base_iterations)
      .field("exact_iterations", manifest.exact_iterations)
      .field("records", manifest.base_records.has_value())
      .field("hashes", manifest.hashes.size())
      .end();
}

}  // namespace ostrel::dat
