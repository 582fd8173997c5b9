#pragma once

// An object's qualities: the eight property tables by value kind, the base qualities that
// select them, and a character's full qualities record with its optional blocks (attributes,
// skills, spell book, enchantments, event filter, creation profiles). Each table keeps its
// table size and entry order, so a record written back is byte-identical.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/attributes.hpp>
#include <ostrel/protocol/enchantments.hpp>
#include <ostrel/protocol/wire_position.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::protocol {

using primitives::DataId;
using primitives::ObjectId;

// Which tables are present and the order they travel in is the holder's business
// (KcBaseQualities, AppraisalProfile): it reads and writes them one by one.
struct PropertyTables {
  enum class Table : std::uint8_t { Ints, Int64s, Bools, Floats, Strings, Dids, Iids, Positions };

  std::optional<PackedHash<std::uint32_t, std::int32_t>> ints;
  std::optional<PackedHash<std::uint32_t, std::int64_t>> int64s;
  // Booleans travel as 32-bit integers, non-zero meaning true.
  std::optional<PackedHash<std::uint32_t, std::int32_t>> bools;
  std::optional<PackedHash<std::uint32_t, double>> floats;
  std::optional<PackedHash<std::uint32_t, std::string>> strings;
  std::optional<PackedHash<std::uint32_t, DataId>> dids;
  std::optional<PackedHash<std::uint32_t, ObjectId>> iids;
  std::optional<PackedHash<std::uint32_t, PositionWire>> positions;

  // Reads one table (a packed hash) and makes it present.
  Result<void> read_table(Reader& reader, Table table);
  // Writes one table when it is present; nothing otherwise.
  Result<void> write_table(Writer& writer, Table table) const;

  bool operator==(const PropertyTables&) const = default;
};

// flags selects the tables; wire order ints 0x1, int64s 0x80, bools 0x2, floats 0x4,
// strings 0x10, dids 0x8, iids 0x40, positions 0x20. Higher bits stay in flags.
struct KcBaseQualities {
  std::uint32_t flags = 0;
  std::uint32_t weenie_type = 0;
  PropertyTables tables;

  static Result<KcBaseQualities> read(Reader& reader);
  // flags as held, then every present table: presence, not the flags, decides.
  Result<void> write(Writer& writer) const;

  bool operator==(const KcBaseQualities&) const = default;
};

// An item to be created with the object, 24 bytes.
struct CreationProfile {
  std::uint32_t wcid = 0;
  std::uint32_t palette = 0;
  float shade = 0;
  std::uint32_t destination = 0;
  std::int32_t stack_size = 0;
  std::uint32_t try_to_bond = 0;

  static Result<CreationProfile> read(Reader& reader);
  void write(Writer& writer) const;

  bool operator==(const CreationProfile&) const = default;
};

// The blocks of KcQualities::flags this client does not decode: a record carrying one is
// refused whole, never skipped, since its length is not known.
inline constexpr std::uint32_t kUndecodedQualityBlocks = 0xCD4;

struct KcQualities {
  KcBaseQualities base;
  std::uint32_t flags = 0;
  std::uint32_t has_health = 0;
  std::optional<AttributeCache> attribute_cache;
  std::optional<PackedHash<std::uint32_t, Skill>> skills;
  std::optional<PackedHash<std::uint32_t, SpellBookPage>> spell_book;
  std::optional<EnchantmentRegistry> enchantments;
  std::optional<std::vector<std::uint32_t>> event_filter;
  std::optional<std::vector<CreationProfile>> creation_profiles;

  static Result<KcQualities> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const KcQualities&) const = default;
};

void write_form(std::string& out, const PropertyTables& value);
void write_form(std::string& out, const KcBaseQualities& value);
void write_form(std::string& out, const CreationProfile& value);
void write_form(std::string& out, const KcQualities& value);

}  // namespace ostrel::protocol
