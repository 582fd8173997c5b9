#pragma once

// The message archive: the byte-level codec every field of the game protocol goes through.
// A Reader takes fields off the bytes of one message; a Writer appends fields to the bytes
// of one message. Numbers are little-endian; no field carries a type tag.
//
// Offsets count from the first byte of the message's 32-bit opcode. `base` is the offset of
// the first byte a reader or writer holds: 4 for a body after its opcode, 12 for a game
// action body, 16 for a game event body, 0 for a whole message or a file. Four-byte
// alignment and every reported error offset use base + position.
//
//   Reader reader(body, 4);
//   auto count = reader.u32();
//   if (!count) return std::unexpected(count.error());
//   auto names = reader.packed_list([](Reader& r) { return r.pstring(); });
//
//   Writer writer;                      // base 0: the opcode is the first field
//   writer.u32(0xF7B1);
//   if (auto done = writer.pstring("abc"); !done) return std::unexpected(done.error());
//   std::vector<std::uint8_t> blob = std::move(writer).finish();

#include <ostrel/primitives/cp1252.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/try.hpp>
#include <ostrel/protocol/error.hpp>

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace ostrel::protocol {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

template <class T>
using Result = std::expected<T, MessageError>;

// The most bucket indexes the game's hash tables use (0 to 22).
inline constexpr std::uint8_t kMaxBucketIndex = 22;
// The largest delta plus one that packed_data_id writes in its 2-byte form.
inline constexpr std::uint32_t kShortIdLimit = 0x4000;
// The most a compressed_u32 carries: its 4-byte form keeps 30 bits.
inline constexpr std::uint32_t kCompressedU32Max = 0x3FFFFFFF;

// The decoded form of a packed hash table. The entries are a plain list in wire order:
// duplicate keys stay separate entries and are written back in the same order.
template <class K, class V>
struct PackedHash {
  std::uint32_t table_size = 0;
  std::vector<std::pair<K, V>> entries;

  bool operator==(const PackedHash&) const = default;
};

// The decoded form of a PHash table; `bucket_index` is kept as a number (0 to 22).
template <class K, class V>
struct PHash {
  std::uint8_t bucket_index = 0;
  std::vector<std::pair<K, V>> entries;

  bool operator==(const PHash&) const = default;
};

struct PackedHashHeader {
  std::uint32_t table_size = 0;
  std::uint32_t count = 0;

  bool operator==(const PackedHashHeader&) const = default;
};

struct IntrusiveHashHeader {
  std::uint32_t count = 0;
  std::uint8_t bucket_index = 0;

  bool operator==(const IntrusiveHashHeader&) const = default;
};

class Reader;
class Writer;

namespace archive_detail {

// memcpy of n bytes, the short ones (most fields and names) as two overlapping loads and
// stores here rather than a call.
inline void copy_bytes(void* to, const void* from, std::size_t n) {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  if (n > 16) {
    std::memcpy(out, in, n);
  } else if (n >= 8) {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::memcpy(&head, in, 8);
    std::memcpy(&tail, in + n - 8, 8);
    std::memcpy(out, &head, 8);
    std::memcpy(out + n - 8, &tail, 8);
  } else if (n >= 4) {
    std::uint32_t head = 0;
    std::uint32_t tail = 0;
    std::memcpy(&head, in, 4);
    std::memcpy(&tail, in + n - 4, 4);
    std::memcpy(out, &head, 4);
    std::memcpy(out + n - 4, &tail, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      out[i] = in[i];
    }
  }
}

}  // namespace archive_detail

// How a hash table key travels: u32 and id keys as 4-byte numbers, text keys as pstring.
// Any 4-byte trivially copyable type that can be made from a u32 (an id wrapper such as
// ObjectId) travels as its 4-byte number; other key types may specialise this template.
template <class K>
struct ArchiveKey;

// The smallest number of wire bytes one element can occupy, used to bound the room a
// collection reserves before reading. Element readers whose records are larger may pass
// their own size to the collection readers.
template <class T>
constexpr std::size_t min_wire_size() {
  if constexpr (std::is_arithmetic_v<T>) {
    return sizeof(T);
  } else if constexpr (std::same_as<T, std::string>) {
    return 2;  // a pstring's length; an astring's is 1, but pstrings are the list form in use
  } else {
    return 1;
  }
}

class Reader {
 public:
  Reader() = default;
  explicit Reader(ByteView data, std::size_t base = 0) : data_(data), base_(base) {}

  ByteView data() const { return data_; }
  std::size_t pos() const { return pos_; }
  std::size_t base() const { return base_; }
  // Offset of the next byte within the whole message.
  std::size_t offset() const { return base_ + pos_; }
  std::size_t remaining() const { return data_.size() - pos_; }
  bool at_end() const { return pos_ == data_.size(); }

  Result<std::uint8_t> u8() { return fixed<std::uint8_t>(); }
  Result<std::uint16_t> u16() { return fixed<std::uint16_t>(); }
  Result<std::uint32_t> u32() { return fixed<std::uint32_t>(); }
  Result<std::uint64_t> u64() { return fixed<std::uint64_t>(); }
  Result<std::int32_t> i32() { return fixed<std::int32_t>(); }
  Result<std::int64_t> i64() { return fixed<std::int64_t>(); }
  Result<float> f32() { return fixed<float>(); }
  Result<double> f64() { return fixed<double>(); }

  // Fixed-width numbers filling `out`, read as a run of single reads would: on a short run
  // the whole numbers before the end are taken and the failure names the first missing one.
  template <class T>
    requires std::is_arithmetic_v<T>
  Result<void> fixed_run(std::span<T> out);
  // A packed list of fixed-width numbers, read as packed_list with a reader of one number.
  template <class T>
    requires std::is_arithmetic_v<T>
  Result<std::vector<T>> packed_fixed_list();
  // The same into `items`, replacing what they held and keeping their storage; on a failure
  // `items` holds what was read before it.
  template <class T>
    requires std::is_arithmetic_v<T>
  Result<void> packed_fixed_list_into(std::vector<T>& items);

  // A view of the next n bytes, not copied.
  Result<ByteView> bytes(std::size_t n);
  // Every remaining byte; never fails.
  ByteView rest();
  // Skips 0 to 3 bytes, up to the next message offset that is a multiple of 4.
  Result<void> align4();

  Result<std::uint32_t> compressed_u32() {
    // The one- and two-byte forms, which most counts take, are read here; the rest and
    // every short read out of line.
    const std::size_t pos = pos_;
    if (data_.size() - pos >= 2) [[likely]] {
      const std::uint8_t b0 = data_[pos];
      if (b0 < 0x80) {
        pos_ = pos + 1;
        return b0;
      }
      if (b0 < 0xC0) {
        pos_ = pos + 2;
        return (static_cast<std::uint32_t>(b0 & 0x3F) << 8) | data_[pos + 1];
      }
    }
    return compressed_u32_slow();
  }
  Result<std::uint32_t> packed_data_id(std::uint32_t known_type);
  Result<std::string> pstring();
  // The same into `text`, keeping its storage: a reader of many records allocates once. On a
  // failure `text` holds what it held or a part of the string.
  Result<void> pstring_into(std::string& text) {
    // A short length, the text and its padding all there, read here; the long form, text to
    // convert and every failure out of line, from the start.
    const std::size_t pos = pos_;
    const std::size_t left = data_.size() - pos;
    if (left >= 2) [[likely]] {
      const std::size_t length = data_[pos] | (std::size_t{data_[pos + 1]} << 8);
      const std::size_t end = pos + 2 + length;
      if (length < 0xFFFF && length <= left - 2) {
        const std::size_t padding = (0 - (base_ + end)) & 3;
        ByteView text_bytes = data_.subspan(pos + 2, length);
        // Strings are often stored with their terminator counted in the length.
        if (!text_bytes.empty() && text_bytes.back() == 0) {
          text_bytes = text_bytes.first(text_bytes.size() - 1);
        }
        if (padding <= data_.size() - end && primitives::cp1252::is_ascii(text_bytes)) {
          text.resize(text_bytes.size());
          archive_detail::copy_bytes(text.data(), text_bytes.data(), text_bytes.size());
          pos_ = end + padding;
          return {};
        }
      }
    }
    return pstring_slow(text);
  }
  Result<std::string> astring();

  Result<PackedHashHeader> packed_hash_header();
  Result<IntrusiveHashHeader> intrusive_hash_header();

  // A u32 count, then that many elements read by `read_element(Reader&) -> Result<T>`.
  // `element_size` is the fewest wire bytes one element occupies.
  template <class F>
  auto packed_list(F&& read_element, std::size_t element_size = 0)
      -> Result<std::vector<typename std::invoke_result_t<F&, Reader&>::value_type>>;
  // The same into `items`, replacing what they held and keeping their storage; on a failure
  // `items` holds the elements read before it.
  template <class T, class F>
  Result<void> packed_list_into(std::vector<T>& items, F&& read_element,
                                std::size_t element_size = 0);

  // A packed hash table with keys of type K; values read by `read_value(Reader&)`.
  template <class K, class F>
  auto packed_hash(F&& read_value, std::size_t entry_size = 0)
      -> Result<PackedHash<K, typename std::invoke_result_t<F&, Reader&>::value_type>>;

  // A PHash table with keys of type K; values read by `read_value(Reader&)`.
  template <class K, class F>
  auto phash(F&& read_value, std::size_t entry_size = 0)
      -> Result<PHash<K, typename std::invoke_result_t<F&, Reader&>::value_type>>;

  // The room a collection of `count` elements of type T reserves before reading: never
  // more elements than the bytes left can carry at `element_size` wire bytes each (0: the
  // smallest wire size of T), and never more than 1 MiB of memory up front, whatever the
  // count says. A longer collection grows as its elements arrive.
  template <class T>
  std::size_t reservation(std::uint32_t count, std::size_t element_size = 0) const;

  // The failure a read of `needed` bytes at the current position reports.
  MessageError eof(std::size_t needed) const;

 private:
  // The failure of a short read, out of line and taking plain values: a reader whose
  // address never leaves the inlined reads keeps its position in a register.
  Result<std::uint32_t> compressed_u32_slow();
  Result<void> pstring_slow(std::string& text);
  [[gnu::cold, gnu::noinline]] static MessageError eof_at(std::size_t offset, std::size_t needed,
                                                          std::size_t available);

  template <class T>
  static T from_le(T value) {
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
      using Raw =
          std::conditional_t<sizeof(T) == 2, std::uint16_t,
                             std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
      value = std::bit_cast<T>(std::byteswap(std::bit_cast<Raw>(value)));
    }
    return value;
  }

  template <class T>
  Result<T> fixed() {
    const std::size_t pos = pos_;
    const std::size_t left = data_.size() - pos;
    if (left < sizeof(T)) [[unlikely]] {
      return std::unexpected(eof_at(base_ + pos, sizeof(T), left));
    }
    T value;
    std::memcpy(&value, data_.data() + pos, sizeof(T));
    pos_ = pos + sizeof(T);
    return from_le(value);
  }

  ByteView data_;
  std::size_t pos_ = 0;
  std::size_t base_ = 0;
};

class Writer {
 public:
  explicit Writer(std::size_t base = 0) : base_(base) {}

  // The largest delta plus one that packed_data_id writes in its 2-byte form.
  std::uint32_t short_id_limit = kShortIdLimit;

  const Bytes& buf() const { return buf_; }
  std::size_t base() const { return base_; }
  // Offset of the next byte within the whole message.
  std::size_t offset() const { return base_ + buf_.size(); }
  std::size_t size() const { return buf_.size(); }

  void u8(std::uint8_t value) { buf_.push_back(value); }
  void u16(std::uint16_t value) { fixed(value); }
  void u32(std::uint32_t value) { fixed(value); }
  void u64(std::uint64_t value) { fixed(value); }
  void i32(std::int32_t value) { fixed(value); }
  void i64(std::int64_t value) { fixed(value); }
  void f32(float value) { fixed(value); }
  void f64(double value) { fixed(value); }
  void bytes(ByteView run) { buf_.insert(buf_.end(), run.begin(), run.end()); }
  void align4();

  // Shortest form. Values above 0x3FFFFFFF do not fit the 4-byte form and are refused with
  // Unencodable (field "compressed u32") rather than written corrupt.
  Result<void> compressed_u32(std::uint32_t value);
  Result<void> packed_data_id(std::uint32_t known_type, std::uint32_t id);
  Result<void> pstring(std::string_view text);
  Result<void> astring(std::string_view text);

  // A u32 count, then each element written by `write_element(Writer&, const T&)`, which
  // returns Result<void> or nothing.
  template <class T, class F>
  Result<void> packed_list(std::span<const T> items, F&& write_element);
  template <class T, class A, class F>
  Result<void> packed_list(const std::vector<T, A>& items, F&& write_element) {
    return packed_list(std::span<const T>(items), std::forward<F>(write_element));
  }

  template <class K, class V, class F>
  Result<void> packed_hash(const PackedHash<K, V>& table, F&& write_value);

  // As packed_hash, with the entries put in bucket order: by key_hash(key) modulo the table
  // size, a stable sort, so entries of one bucket keep their stored order.
  template <class K, class V, class H, class F>
  Result<void> packed_hash_in_bucket_order(const PackedHash<K, V>& table, H&& key_hash,
                                           F&& write_value);

  template <class K, class V, class F>
  Result<void> phash(const PHash<K, V>& table, F&& write_value);

  // Hands the bytes over as the message blob.
  Bytes finish() && { return std::move(buf_); }
  Bytes finish() const& { return buf_; }

 private:
  template <class T>
  void fixed(T value) {
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
      using Raw =
          std::conditional_t<sizeof(T) == 2, std::uint16_t,
                             std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
      value = std::bit_cast<T>(std::byteswap(std::bit_cast<Raw>(value)));
    }
    const std::size_t at = buf_.size();
    buf_.resize(at + sizeof(T));
    std::memcpy(buf_.data() + at, &value, sizeof(T));
  }

  template <class K, class V, class F>
  Result<void> hash_entries(const PackedHash<K, V>& table, std::span<const std::size_t> order,
                            F& write_value);

  Bytes buf_;
  std::size_t base_ = 0;
};

// The key hash the game uses to place text keys in buckets: the ELF string hash over the
// Windows-1252 bytes of the key (cp1252::encode_lossy), each byte taken as signed.
std::uint32_t elf_key_hash(std::string_view key);
std::uint32_t elf_hash(ByteView bytes);

// ---------------------------------------------------------------------------------------
// Keys.

template <>
struct ArchiveKey<std::uint32_t> {
  static constexpr std::size_t wire_size = 4;
  static Result<std::uint32_t> read(Reader& reader) { return reader.u32(); }
  static Result<void> write(Writer& writer, std::uint32_t key) {
    writer.u32(key);
    return {};
  }
};

template <>
struct ArchiveKey<std::string> {
  static constexpr std::size_t wire_size = 2;
  static Result<std::string> read(Reader& reader) { return reader.pstring(); }
  static Result<void> write(Writer& writer, const std::string& key) { return writer.pstring(key); }
};

template <class K>
  requires(!std::same_as<K, std::uint32_t> && sizeof(K) == 4 && std::is_trivially_copyable_v<K> &&
           std::is_constructible_v<K, std::uint32_t>)
struct ArchiveKey<K> {
  static constexpr std::size_t wire_size = 4;
  static Result<K> read(Reader& reader) {
    auto raw = OSTREL_TRY(reader.u32());
    return K(raw);
  }
  static Result<void> write(Writer& writer, const K& key) {
    writer.u32(std::bit_cast<std::uint32_t>(key));
    return {};
  }
};

// ---------------------------------------------------------------------------------------
// Template definitions.

namespace archive_detail {

// Up-front reservations never exceed this many bytes of memory, whatever a count says; a
// longer list grows as its elements arrive.
inline constexpr std::size_t kMaxReserveBytes = std::size_t{1} << 20;

template <class R>
Result<void> as_result(R&& result) {
  if constexpr (std::is_void_v<std::remove_cvref_t<R>>) {
    return {};
  } else {
    return std::forward<R>(result);
  }
}

// Calls a writer callback that returns Result<void> or nothing.
template <class F, class... Args>
Result<void> call_writer(F& write, Args&&... args) {
  using R = std::invoke_result_t<F&, Args...>;
  if constexpr (std::is_void_v<R>) {
    std::invoke(write, std::forward<Args>(args)...);
    return {};
  } else {
    return Result<void>(std::invoke(write, std::forward<Args>(args)...));
  }
}

}  // namespace archive_detail

template <class T>
std::size_t Reader::reservation(std::uint32_t count, std::size_t element_size) const {
  const std::size_t size = element_size == 0 ? min_wire_size<T>() : element_size;
  std::size_t room = std::min<std::size_t>(count, remaining() / size);
  room = std::min(room, archive_detail::kMaxReserveBytes / std::max<std::size_t>(sizeof(T), 1));
  return room;
}

template <class T>
  requires std::is_arithmetic_v<T>
Result<void> Reader::fixed_run(std::span<T> out) {
  const std::size_t whole = std::min(out.size(), remaining() / sizeof(T));
  if (whole != 0) {
    archive_detail::copy_bytes(out.data(), data_.data() + pos_, whole * sizeof(T));
    pos_ += whole * sizeof(T);
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
      for (std::size_t i = 0; i < whole; ++i) {
        out[i] = from_le(out[i]);
      }
    }
  }
  if (whole < out.size()) {
    return std::unexpected(eof_at(offset(), sizeof(T), remaining()));
  }
  return {};
}

template <class T>
  requires std::is_arithmetic_v<T>
Result<std::vector<T>> Reader::packed_fixed_list() {
  std::vector<T> items;
  OSTREL_TRY_VOID(packed_fixed_list_into(items));
  return items;
}

template <class T>
  requires std::is_arithmetic_v<T>
Result<void> Reader::packed_fixed_list_into(std::vector<T>& items) {
  auto count = OSTREL_TRY(u32());
  if (count > remaining()) {
    return std::unexpected(MessageError::length_overrun("list count", count, remaining()));
  }
  // Every element the count names fits the bytes left unless the run falls short, in which
  // case the failure is packed_list's.
  items.resize(std::min<std::size_t>(count, remaining() / sizeof(T)));
  OSTREL_TRY_VOID(fixed_run(std::span<T>(items)));
  if (items.size() < count) {
    return std::unexpected(eof_at(offset(), sizeof(T), remaining()));
  }
  return {};
}

template <class F>
auto Reader::packed_list(F&& read_element, std::size_t element_size)
    -> Result<std::vector<typename std::invoke_result_t<F&, Reader&>::value_type>> {
  std::vector<typename std::invoke_result_t<F&, Reader&>::value_type> items;
  OSTREL_TRY_VOID(packed_list_into(items, read_element, element_size));
  return items;
}

template <class T, class F>
Result<void> Reader::packed_list_into(std::vector<T>& items, F&& read_element,
                                      std::size_t element_size) {
  auto count = OSTREL_TRY(u32());
  if (count > remaining()) {
    return std::unexpected(MessageError::length_overrun("list count", count, remaining()));
  }
  items.clear();
  items.reserve(reservation<T>(count, element_size));
  for (std::uint32_t i = 0; i < count; ++i) {
    auto item = std::invoke(read_element, *this);
    if (!item) {
      return std::unexpected(std::move(item).error());
    }
    items.push_back(std::move(*item));
  }
  return {};
}

template <class K, class F>
auto Reader::packed_hash(F&& read_value, std::size_t entry_size)
    -> Result<PackedHash<K, typename std::invoke_result_t<F&, Reader&>::value_type>> {
  using V = typename std::invoke_result_t<F&, Reader&>::value_type;
  auto header = OSTREL_TRY(packed_hash_header());
  PackedHash<K, V> table;
  table.table_size = header.table_size;
  const std::size_t size =
      entry_size != 0 ? entry_size : ArchiveKey<K>::wire_size + min_wire_size<V>();
  table.entries.reserve(reservation<std::pair<K, V>>(header.count, size));
  for (std::uint32_t i = 0; i < header.count; ++i) {
    auto key = ArchiveKey<K>::read(*this);
    if (!key) {
      return std::unexpected(std::move(key).error());
    }
    auto value = std::invoke(read_value, *this);
    if (!value) {
      return std::unexpected(std::move(value).error());
    }
    table.entries.emplace_back(std::move(*key), std::move(*value));
  }
  return table;
}

template <class K, class F>
auto Reader::phash(F&& read_value, std::size_t entry_size)
    -> Result<PHash<K, typename std::invoke_result_t<F&, Reader&>::value_type>> {
  using V = typename std::invoke_result_t<F&, Reader&>::value_type;
  auto header = OSTREL_TRY(u32());
  const std::uint32_t count = header & 0x00FFFFFFu;
  if (count > remaining()) {
    return std::unexpected(MessageError::length_overrun("PHashTable::count", count, remaining()));
  }
  PHash<K, V> table;
  table.bucket_index =
      std::min(static_cast<std::uint8_t>(header >> 24), static_cast<std::uint8_t>(kMaxBucketIndex));
  const std::size_t size =
      entry_size != 0 ? entry_size : ArchiveKey<K>::wire_size + min_wire_size<V>();
  table.entries.reserve(reservation<std::pair<K, V>>(count, size));
  for (std::uint32_t i = 0; i < count; ++i) {
    auto key = ArchiveKey<K>::read(*this);
    if (!key) {
      return std::unexpected(std::move(key).error());
    }
    auto value = std::invoke(read_value, *this);
    if (!value) {
      return std::unexpected(std::move(value).error());
    }
    table.entries.emplace_back(std::move(*key), std::move(*value));
  }
  return table;
}

template <class T, class F>
Result<void> Writer::packed_list(std::span<const T> items, F&& write_element) {
  if (items.size() > 0xFFFFFFFFu) {
    return std::unexpected(MessageError::unencodable("list count", "more than 4 G elements"));
  }
  u32(static_cast<std::uint32_t>(items.size()));
  for (const T& item : items) {
    if (auto done = archive_detail::call_writer(write_element, *this, item); !done) {
      return done;
    }
  }
  return {};
}

template <class K, class V, class F>
Result<void> Writer::hash_entries(const PackedHash<K, V>& table, std::span<const std::size_t> order,
                                  F& write_value) {
  const std::size_t count = table.entries.size();
  if (count > 0xFFFFFFFFu) {
    return std::unexpected(MessageError::unencodable("hash-table count", "more than 4 G entries"));
  }
  if (count > 0xFFFF || table.table_size > 0xFFFF) {
    return std::unexpected(
        MessageError::unencodable("hash table", "count or table size exceeds 0xFFFF"));
  }
  u32(static_cast<std::uint32_t>(count) | (table.table_size << 16));
  for (std::size_t i = 0; i < count; ++i) {
    const auto& entry = table.entries[order.empty() ? i : order[i]];
    if (auto done = ArchiveKey<K>::write(*this, entry.first); !done) {
      return done;
    }
    if (auto done = archive_detail::call_writer(write_value, *this, entry.second); !done) {
      return done;
    }
  }
  return {};
}

template <class K, class V, class F>
Result<void> Writer::packed_hash(const PackedHash<K, V>& table, F&& write_value) {
  return hash_entries(table, {}, write_value);
}

template <class K, class V, class H, class F>
Result<void> Writer::packed_hash_in_bucket_order(const PackedHash<K, V>& table, H&& key_hash,
                                                 F&& write_value) {
  std::vector<std::size_t> order;
  if (table.table_size != 0 && table.entries.size() <= 0xFFFF) {
    std::vector<std::uint32_t> buckets;
    buckets.reserve(table.entries.size());
    order.reserve(table.entries.size());
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
      buckets.push_back(static_cast<std::uint32_t>(std::invoke(key_hash, table.entries[i].first)) %
                        table.table_size);
      order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return buckets[a] < buckets[b]; });
  }
  return hash_entries(table, order, write_value);
}

template <class K, class V, class F>
Result<void> Writer::phash(const PHash<K, V>& table, F&& write_value) {
  const std::size_t count = table.entries.size();
  if (count > 0xFFFFFFFFu) {
    return std::unexpected(MessageError::unencodable("PHashTable::count", "more than 4 G entries"));
  }
  if (count >= 0x1000000) {
    return std::unexpected(
        MessageError::unencodable("PHashTable::count", "count does not fit in 24 bits"));
  }
  u32((static_cast<std::uint32_t>(table.bucket_index) << 24) | static_cast<std::uint32_t>(count));
  for (const auto& entry : table.entries) {
    if (auto done = ArchiveKey<K>::write(*this, entry.first); !done) {
      return done;
    }
    if (auto done = archive_detail::call_writer(write_value, *this, entry.second); !done) {
      return done;
    }
  }
  return {};
}

// "PackedHash { table_size: 64, entries: [(1, 2), (3, 4)] }"
template <class K, class V>
void write_form(std::string& out, const PackedHash<K, V>& table) {
  primitives::RecordForm(out, "PackedHash")
      .field("table_size", table.table_size)
      .field("entries", table.entries)
      .end();
}

// "PHash { bucket_index: 22, entries: [(1, 2)] }"
template <class K, class V>
void write_form(std::string& out, const PHash<K, V>& table) {
  primitives::RecordForm(out, "PHash")
      .field("bucket_index", table.bucket_index)
      .field("entries", table.entries)
      .end();
}

void write_form(std::string& out, const PackedHashHeader& header);
void write_form(std::string& out, const IntrusiveHashHeader& header);

}  // namespace ostrel::protocol
