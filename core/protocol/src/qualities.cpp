#include <ostrel/protocol/qualities.hpp>

#include <ostrel/primitives/try.hpp>

namespace ostrel::protocol {

using primitives::RecordForm;

namespace {

constexpr std::string_view kUndecodedNote =
    "layout known only from the community catalogue; no shipped server sends it.";

template <class V, class F>
Result<void> read_into(Reader& reader, std::optional<PackedHash<std::uint32_t, V>>& target,
                       F&& read_value, std::size_t entry_size) {
  target = OSTREL_TRY(reader.packed_hash<std::uint32_t>(read_value, entry_size));
  return {};
}

template <class V, class F>
Result<void> write_from(Writer& writer, const std::optional<PackedHash<std::uint32_t, V>>& table,
                        F&& write_value) {
  if (!table) {
    return {};
  }
  return writer.packed_hash(*table, write_value);
}

}  // namespace

Result<void> PropertyTables::read_table(Reader& reader, Table table) {
  switch (table) {
    case Table::Ints:
      return read_into(reader, ints, [](Reader& r) { return r.i32(); }, 8);
    case Table::Int64s:
      return read_into(reader, int64s, [](Reader& r) { return r.i64(); }, 12);
    case Table::Bools:
      return read_into(reader, bools, [](Reader& r) { return r.i32(); }, 8);
    case Table::Floats:
      return read_into(reader, floats, [](Reader& r) { return r.f64(); }, 12);
    case Table::Strings:
      return read_into(reader, strings, [](Reader& r) { return r.pstring(); }, 6);
    case Table::Dids:
      return read_into(
          reader, dids,
          [](Reader& r) -> Result<DataId> {
            auto raw = OSTREL_TRY(r.u32());
            return DataId{raw};
          },
          8);
    case Table::Iids:
      return read_into(
          reader, iids,
          [](Reader& r) -> Result<ObjectId> {
            auto raw = OSTREL_TRY(r.u32());
            return ObjectId{raw};
          },
          8);
    case Table::Positions:
      return read_into(reader, positions, &PositionWire::read, 4 + kPositionWireSize);
  }
  return {};
}

Result<void> PropertyTables::write_table(Writer& writer, Table table) const {
  switch (table) {
    case Table::Ints:
      return write_from(writer, ints, [](Writer& w, std::int32_t v) { w.i32(v); });
    case Table::Int64s:
      return write_from(writer, int64s, [](Writer& w, std::int64_t v) { w.i64(v); });
    case Table::Bools:
      return write_from(writer, bools, [](Writer& w, std::int32_t v) { w.i32(v); });
    case Table::Floats:
      return write_from(writer, floats, [](Writer& w, double v) { w.f64(v); });
    case Table::Strings:
      return write_from(writer, strings,
                        [](Writer& w, const std::string& v) { return w.pstring(v); });
    case Table::Dids:
      return write_from(writer, dids, [](Writer& w, DataId v) { w.u32(v.value); });
    case Table::Iids:
      return write_from(writer, iids, [](Writer& w, ObjectId v) { w.u32(v.value); });
    case Table::Positions:
      return write_from(writer, positions, [](Writer& w, const PositionWire& v) { v.write(w); });
  }
  return {};
}

namespace {

using Table = PropertyTables::Table;

struct TableBit {
  Table table;
  std::uint32_t bit;
};

// Wire order of the base qualities' tables, which is not the order of their bits.
constexpr TableBit kBaseTables[] = {
    {Table::Ints, 0x1},     {Table::Int64s, 0x80}, {Table::Bools, 0x2}, {Table::Floats, 0x4},
    {Table::Strings, 0x10}, {Table::Dids, 0x8},    {Table::Iids, 0x40}, {Table::Positions, 0x20},
};

}  // namespace

Result<KcBaseQualities> KcBaseQualities::read(Reader& reader) {
  KcBaseQualities base;
  base.flags = OSTREL_TRY(reader.u32());
  base.weenie_type = OSTREL_TRY(reader.u32());
  for (const TableBit& entry : kBaseTables) {
    if ((base.flags & entry.bit) != 0) {
      OSTREL_TRY_VOID(base.tables.read_table(reader, entry.table));
    }
  }
  return base;
}

Result<void> KcBaseQualities::write(Writer& writer) const {
  writer.u32(flags);
  writer.u32(weenie_type);
  for (const TableBit& entry : kBaseTables) {
    OSTREL_TRY_VOID(tables.write_table(writer, entry.table));
  }
  return {};
}

Result<CreationProfile> CreationProfile::read(Reader& reader) {
  CreationProfile value;
  value.wcid = OSTREL_TRY(reader.u32());
  value.palette = OSTREL_TRY(reader.u32());
  value.shade = OSTREL_TRY(reader.f32());
  value.destination = OSTREL_TRY(reader.u32());
  value.stack_size = OSTREL_TRY(reader.i32());
  value.try_to_bond = OSTREL_TRY(reader.u32());
  return value;
}

void CreationProfile::write(Writer& writer) const {
  writer.u32(wcid);
  writer.u32(palette);
  writer.f32(shade);
  writer.u32(destination);
  writer.i32(stack_size);
  writer.u32(try_to_bond);
}

Result<KcQualities> KcQualities::read(Reader& reader) {
  KcQualities q;
  q.base = OSTREL_TRY(KcBaseQualities::read(reader));
  q.flags = OSTREL_TRY(reader.u32());
  q.has_health = OSTREL_TRY(reader.u32());
  const std::uint32_t f = q.flags;
  if ((f & 0x1) != 0) {
    q.attribute_cache = OSTREL_TRY(AttributeCache::read(reader));
  }
  if ((f & 0x2) != 0) {
    q.skills = OSTREL_TRY(reader.packed_hash<std::uint32_t>(&Skill::read, 4 + 28));
  }
  if ((f & 0x4) != 0) {
    return std::unexpected(MessageError::unsupported("KCQualities::Body", kUndecodedNote));
  }
  if ((f & 0x100) != 0) {
    q.spell_book = OSTREL_TRY(reader.packed_hash<std::uint32_t>(&SpellBookPage::read, 8));
  }
  if ((f & 0x200) != 0) {
    q.enchantments = OSTREL_TRY(EnchantmentRegistry::read(reader));
  }
  if ((f & 0x8) != 0) {
    q.event_filter = OSTREL_TRY(reader.packed_fixed_list<std::uint32_t>());
  }
  if ((f & 0x10) != 0) {
    return std::unexpected(MessageError::unsupported("KCQualities::EmoteTable", kUndecodedNote));
  }
  if ((f & 0x20) != 0) {
    q.creation_profiles = OSTREL_TRY(reader.packed_list(&CreationProfile::read, 24));
  }
  if ((f & 0x40) != 0) {
    return std::unexpected(MessageError::unsupported("KCQualities::PageDataList", kUndecodedNote));
  }
  if ((f & 0x80) != 0) {
    return std::unexpected(
        MessageError::unsupported("KCQualities::GeneratorTable", kUndecodedNote));
  }
  if ((f & 0x400) != 0) {
    return std::unexpected(
        MessageError::unsupported("KCQualities generator registry", kUndecodedNote));
  }
  if ((f & 0x800) != 0) {
    return std::unexpected(
        MessageError::unsupported("KCQualities generator queue", kUndecodedNote));
  }
  return q;
}

Result<void> KcQualities::write(Writer& writer) const {
  OSTREL_TRY_VOID(base.write(writer));
  writer.u32(flags);
  writer.u32(has_health);
  if ((flags & kUndecodedQualityBlocks) != 0) {
    return std::unexpected(
        MessageError::unsupported("KCQualities: an unimplemented optional block", kUndecodedNote));
  }
  if (attribute_cache) {
    attribute_cache->write(writer);
  }
  if (skills) {
    OSTREL_TRY_VOID(writer.packed_hash(*skills, [](Writer& w, const Skill& s) { s.write(w); }));
  }
  if (spell_book) {
    OSTREL_TRY_VOID(
        writer.packed_hash(*spell_book, [](Writer& w, const SpellBookPage& p) { p.write(w); }));
  }
  if (enchantments) {
    OSTREL_TRY_VOID(enchantments->write(writer));
  }
  if (event_filter) {
    OSTREL_TRY_VOID(
        writer.packed_list(*event_filter, [](Writer& w, std::uint32_t v) { w.u32(v); }));
  }
  if (creation_profiles) {
    OSTREL_TRY_VOID(writer.packed_list(*creation_profiles,
                                       [](Writer& w, const CreationProfile& p) { p.write(w); }));
  }
  return {};
}

void write_form(std::string& out, const PropertyTables& value) {
  RecordForm(out, "PropertyTables")
      .field("ints", value.ints)
      .field("int64s", value.int64s)
      .field("bools", value.bools)
      .field("floats", value.floats)
      .field("strings", value.strings)
      .field("dids", value.dids)
      .field("iids", value.iids)
      .field("positions", value.positions)
      .end();
}

void write_form(std::string& out, const KcBaseQualities& value) {
  RecordForm(out, "KcBaseQualities")
      .field("flags", value.flags)
      .field("weenie_type", value.weenie_type)
      .field("tables", value.tables)
      .end();
}

void write_form(std::string& out, const CreationProfile& value) {
  RecordForm(out, "CreationProfile")
      .field("wcid", value.wcid)
      .field("palette", value.palette)
      .field("shade", value.shade)
      .field("destination", value.destination)
      .field("stack_size", value.stack_size)
      .field("try_to_bond", value.try_to_bond)
      .end();
}

void write_form(std::string& out, const KcQualities& value) {
  RecordForm(out, "KcQualities")
      .field("base", value.base)
      .field("flags", value.flags)
      .field("has_health", value.has_health)
      .field("attribute_cache", value.attribute_cache)
      .field("skills", value.skills)
      .field("spell_book", value.spell_book)
      .field("enchantments", value.enchantments)
      .field("event_filter", value.event_filter)
      .field("creation_profiles", value.creation_profiles)
      .end();
}

}  // namespace ostrel::protocol
