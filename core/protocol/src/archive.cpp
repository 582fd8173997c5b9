#include <ostrel/primitives/try.hpp>
#include <ostrel/protocol/archive.hpp>

#include <ostrel/primitives/cp1252.hpp>
#include <ostrel/primitives/packed.hpp>

#include <algorithm>
#include <optional>

namespace ostrel::protocol {

namespace cp1252 = primitives::cp1252;

namespace {

// Padding from a message offset up to the next multiple of 4.
constexpr std::size_t padding_at(std::size_t offset) {
  return (0 - offset) & 3;
}

// Room for `extra` more bytes, growing geometrically: reserving the exact size before each
// text would copy the whole buffer on every field.
void make_room(Bytes& buf, std::size_t extra) {
  if (buf.capacity() - buf.size() < extra) {
    buf.reserve(std::max(buf.capacity() * 2, buf.size() + extra));
  }
}

// The text's Windows-1252 bytes. ASCII text, most protocol strings, is its own encoding
// and is viewed rather than copied.
struct EncodedText {
  std::optional<cp1252::Bytes> owned;
  ByteView view;
};

std::optional<EncodedText> encode_text(std::string_view text) {
  EncodedText encoded;
  const ByteView bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (cp1252::is_ascii(bytes)) {
    encoded.view = bytes;
    return encoded;
  }
  encoded.owned = cp1252::encode(text);
  if (!encoded.owned) {
    return std::nullopt;
  }
  encoded.view = *encoded.owned;
  return encoded;
}

constexpr std::string_view kStringLength = "string byte length";
constexpr std::string_view kByteString = "byte string";
constexpr std::string_view kNoWindows1252 = "character has no windows-1252 representation";
constexpr std::string_view kOver4GiB = "string longer than 4 GiB";

}  // namespace

MessageError Reader::eof(std::size_t needed) const {
  return eof_at(offset(), needed, remaining());
}

MessageError Reader::eof_at(std::size_t offset, std::size_t needed, std::size_t available) {
  return MessageError::unexpected_eof(offset, needed, available);
}

Result<ByteView> Reader::bytes(std::size_t n) {
  if (n > remaining()) {
    return std::unexpected(eof(n));
  }
  ByteView view = data_.subspan(pos_, n);
  pos_ += n;
  return view;
}

ByteView Reader::rest() {
  ByteView view = data_.subspan(pos_);
  pos_ = data_.size();
  return view;
}

Result<void> Reader::align4() {
  const std::size_t padding = padding_at(offset());
  if (padding > remaining()) {
    return std::unexpected(eof(padding));
  }
  pos_ += padding;
  return {};
}

Result<std::uint32_t> Reader::compressed_u32_slow() {
  const auto read = primitives::packed::compressed_u32(data_.subspan(pos_));
  if (!read) {
    // The bytes before the step that ran out stay taken, as a byte-wise read leaves them.
    pos_ += read.error().taken;
    return std::unexpected(eof(read.error().needed - read.error().taken));
  }
  pos_ += read->length;
  return read->value;
}

Result<std::uint32_t> Reader::packed_data_id(std::uint32_t known_type) {
  const auto read = primitives::packed::data_id_delta(data_.subspan(pos_));
  if (!read) {
    pos_ += read.error().taken;
    return std::unexpected(eof(read.error().needed - read.error().taken));
  }
  pos_ += read->length;
  return known_type + read->value;
}

Result<std::string> Reader::pstring() {
  std::string decoded;
  OSTREL_TRY_VOID(pstring_into(decoded));
  return decoded;
}

Result<void> Reader::pstring_slow(std::string& decoded) {
  auto short_length = OSTREL_TRY(u16());
  std::size_t length = short_length;
  if (length == 0xFFFF) {
    auto long_length = OSTREL_TRY(u32());
    length = long_length;
  }
  if (length > remaining()) {
    return std::unexpected(MessageError::length_overrun(kStringLength, length, remaining()));
  }
  ByteView text = data_.subspan(pos_, length);
  pos_ += length;
  // Strings are often stored with their terminator counted in the length: drop one
  // trailing zero byte, keep any earlier ones.
  if (!text.empty() && text.back() == 0) {
    text = text.first(text.size() - 1);
  }
  cp1252::decode_into(text, decoded);
  return align4();
}

Result<std::string> Reader::astring() {
  auto length = OSTREL_TRY(compressed_u32());
  if (length > remaining()) {
    return std::unexpected(MessageError::length_overrun(kStringLength, length, remaining()));
  }
  ByteView text = data_.subspan(pos_, length);
  pos_ += length;
  return cp1252::decode(text);
}

Result<PackedHashHeader> Reader::packed_hash_header() {
  auto header = OSTREL_TRY(u32());
  PackedHashHeader result{.table_size = header >> 16, .count = header & 0xFFFF};
  if (result.table_size == 0 && result.count != 0) {
    return std::unexpected(MessageError::invalid_value("hash-table size", 0));
  }
  if (result.count > remaining()) {
    return std::unexpected(
        MessageError::length_overrun("hash-table count", result.count, remaining()));
  }
  return result;
}

Result<IntrusiveHashHeader> Reader::intrusive_hash_header() {
  auto bucket_index = OSTREL_TRY(u8());
  if (bucket_index > kMaxBucketIndex) {
    return std::unexpected(
        MessageError::invalid_value("SerializeIntrusiveHashTable::bucket_index", bucket_index));
  }
  auto count = OSTREL_TRY(compressed_u32());
  if (count > remaining()) {
    return std::unexpected(
        MessageError::length_overrun("SerializeIntrusiveHashTable::count", count, remaining()));
  }
  return IntrusiveHashHeader{.count = count, .bucket_index = bucket_index};
}

void Writer::align4() {
  buf_.resize(buf_.size() + padding_at(offset()), 0);
}

Result<void> Writer::compressed_u32(std::uint32_t value) {
  if (value < 0x80) {
    u8(static_cast<std::uint8_t>(value));
  } else if (value < 0x4000) {
    u8(static_cast<std::uint8_t>((value >> 8) | 0x80));
    u8(static_cast<std::uint8_t>(value & 0xFF));
  } else if (value <= kCompressedU32Max) {
    u8(static_cast<std::uint8_t>((value >> 24) | 0xC0));
    u8(static_cast<std::uint8_t>((value >> 16) & 0xFF));
    u16(static_cast<std::uint16_t>(value & 0xFFFF));
  } else {
    return std::unexpected(MessageError::unencodable("compressed u32", "value exceeds 0x3FFFFFFF"));
  }
  return {};
}

Result<void> Writer::packed_data_id(std::uint32_t known_type, std::uint32_t id) {
  const std::uint32_t delta = id == 0 ? 0 : id - known_type;
  if (delta < short_id_limit && delta <= 0x7FFF) {
    u16(static_cast<std::uint16_t>(delta));
    return {};
  }
  if (delta >= 0x40000000) {
    return std::unexpected(MessageError::unencodable(
        "packed data id", "delta from the known type exceeds 0x3FFFFFFF"));
  }
  u16(static_cast<std::uint16_t>((delta >> 16) | 0x8000));
  u16(static_cast<std::uint16_t>(delta & 0xFFFF));
  return {};
}

Result<void> Writer::pstring(std::string_view text) {
  auto encoded = encode_text(text);
  if (!encoded) {
    return std::unexpected(MessageError::unencodable(kByteString, kNoWindows1252));
  }
  const std::size_t length = encoded->view.size();
  if (length > 0xFFFFFFFFu) {
    return std::unexpected(MessageError::unencodable(kByteString, kOver4GiB));
  }
  make_room(buf_, length + 9);
  if (length <= 0xFFFE) {
    u16(static_cast<std::uint16_t>(length));
  } else {
    u16(0xFFFF);
    u32(static_cast<std::uint32_t>(length));
  }
  bytes(encoded->view);
  align4();
  return {};
}

Result<void> Writer::astring(std::string_view text) {
  auto encoded = encode_text(text);
  if (!encoded) {
    return std::unexpected(MessageError::unencodable(kByteString, kNoWindows1252));
  }
  const std::size_t length = encoded->view.size();
  if (length > 0xFFFFFFFFu) {
    return std::unexpected(MessageError::unencodable(kByteString, kOver4GiB));
  }
  // The compressed count carries at most 30 bits; a longer text would go out with a
  // corrupt length, so it is refused whole.
  if (length > kCompressedU32Max) {
    return std::unexpected(
        MessageError::unencodable(kByteString, "string longer than 0x3FFFFFFF bytes"));
  }
  make_room(buf_, length + 4);
  if (auto done = compressed_u32(static_cast<std::uint32_t>(length)); !done) {
    return done;
  }
  bytes(encoded->view);
  return {};
}

std::uint32_t elf_hash(ByteView bytes) {
  std::uint32_t h = 0;
  for (std::uint8_t byte : bytes) {
    // The game hashes its text as signed chars: 0xE9 counts as -23.
    const auto s =
        static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(byte)));
    const std::uint32_t t = s + (h << 4);
    const std::uint32_t high = t & 0xF0000000u;
    h = high != 0 ? (t & 0x0FFFFFFFu) ^ (high >> 24) : t;
  }
  return h;
}

std::uint32_t elf_key_hash(std::string_view key) {
  return elf_hash(cp1252::encode_lossy(key));
}

void write_form(std::string& out, const PackedHashHeader& header) {
  primitives::RecordForm(out, "PackedHashHeader")
      .field("table_size", header.table_size)
      .field("count", header.count)
      .end();
}

void write_form(std::string& out, const IntrusiveHashHeader& header) {
  primitives::RecordForm(out, "IntrusiveHashHeader")
      .field("count", header.count)
      .field("bucket_index", header.bucket_index)
      .end();
}

}  // namespace ostrel::protocol
