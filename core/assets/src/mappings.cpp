#include <ostrel/assets/mappings.hpp>
#include <ostrel/assets/spell_table.hpp>
#include <ostrel/dat/archive.hpp>

#include "read.hpp"

#include <ostrel/primitives/record_form.hpp>

#include <algorithm>

namespace ostrel::assets {

using primitives::RecordForm;

namespace {

AssetResult<std::vector<std::pair<std::uint32_t, std::uint32_t>>> read_id_pairs(
    dat::Cursor& cursor) {
  auto header = OSTREL_TRY(dat::archive::intrusive_hash_table_header(cursor));
  return detail::read_list(
      cursor, header.count,
      [](dat::Cursor& c) -> AssetResult<std::pair<std::uint32_t, std::uint32_t>> {
        auto key = OSTREL_TRY(c.u32());
        auto value = OSTREL_TRY(c.u32());
        return std::pair{key, value};
      });
}

AssetResult<std::vector<std::pair<std::uint32_t, std::string>>> read_names(dat::Cursor& cursor) {
  auto header = OSTREL_TRY(dat::archive::intrusive_hash_table_header(cursor));
  return detail::read_list(
      cursor, header.count,
      [](dat::Cursor& c) -> AssetResult<std::pair<std::uint32_t, std::string>> {
        auto key = OSTREL_TRY(c.u32());
        auto name = OSTREL_TRY(c.archive_string());
        return std::pair{key, std::move(name)};
      });
}

AssetResult<std::vector<std::uint32_t>> read_u32s(dat::Cursor& cursor, std::uint32_t count) {
  return detail::read_list(cursor, count, [](dat::Cursor& c) -> AssetResult<std::uint32_t> {
    auto value = OSTREL_TRY(c.u32());
    return value;
  });
}

}  // namespace

AssetResult<EnumMapper> EnumMapper::decode(dat::Cursor& cursor) {
  EnumMapper mapper;
  mapper.id = OSTREL_TRY(cursor.data_id());
  mapper.base_emp_did = OSTREL_TRY(cursor.data_id());
  mapper.id_to_string = OSTREL_TRY(read_names(cursor));
  return mapper;
}

AssetResult<DidMapper> DidMapper::read(dat::Cursor& cursor) {
  DidMapper mapper;
  mapper.id = OSTREL_TRY(cursor.data_id());
  mapper.enum_to_id = OSTREL_TRY(read_id_pairs(cursor));
  mapper.enum_to_name = OSTREL_TRY(read_names(cursor));
  mapper.enum_to_id_internal = OSTREL_TRY(read_id_pairs(cursor));
  mapper.enum_to_name_internal = OSTREL_TRY(read_names(cursor));
  return mapper;
}

AssetResult<DualDidMapper> DualDidMapper::decode(dat::Cursor& cursor) {
  auto mapper = OSTREL_TRY(DidMapper::read(cursor));
  return DualDidMapper{std::move(mapper)};
}

AssetResult<DualDidMapper> DualDidMapper::decode_payload(DataId id,
                                                         std::span<const std::uint8_t> payload) {
  auto mapper = OSTREL_TRY(DidMapper::decode_payload(id, payload));
  return DualDidMapper{std::move(mapper)};
}

AssetResult<DualDidMapper> DualDidMapper::decode_payload_in(ContainerEra era, DataId id,
                                                            std::span<const std::uint8_t> payload) {
  auto mapper = OSTREL_TRY(DidMapper::decode_payload_in(era, id, payload));
  return DualDidMapper{std::move(mapper)};
}

AssetResult<std::array<std::vector<std::uint32_t>, 3>> read_quality_attribute_lists(
    dat::Cursor& cursor) {
  std::array<std::uint32_t, 3> counts{};
  for (auto& count : counts) {
    count = OSTREL_TRY(cursor.u32());
  }
  std::array<std::vector<std::uint32_t>, 3> lists;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    lists[i] = OSTREL_TRY(read_u32s(cursor, counts[i]));
  }
  return lists;
}

namespace {

AssetResult<QualityFilter> read_quality_filter(dat::Cursor& cursor,
                                               std::span<const std::size_t> slots) {
  QualityFilter filter;
  filter.id = OSTREL_TRY(cursor.data_id());
  std::vector<std::uint32_t> counts;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    auto count = OSTREL_TRY(cursor.u32());
    counts.push_back(count);
  }
  for (std::size_t i = 0; i < slots.size(); ++i) {
    filter.property_lists[slots[i]] = OSTREL_TRY(read_u32s(cursor, counts[i]));
  }
  filter.attribute_lists = OSTREL_TRY(read_quality_attribute_lists(cursor));
  return filter;
}

}  // namespace

AssetResult<QualityFilter> QualityFilter::decode(dat::Cursor& cursor) {
  static constexpr std::array<std::size_t, 8> kSlots{0, 1, 2, 3, 4, 5, 6, 7};
  return read_quality_filter(cursor, kSlots);
}

AssetResult<QualityFilter> QualityFilter::decode_classic(dat::Cursor& cursor) {
  static constexpr std::array<std::size_t, 7> kSlots{0, 2, 3, 4, 5, 6, 7};
  return read_quality_filter(cursor, kSlots);
}

bool QualityFilter::allows_int(std::uint32_t property) const {
  return std::ranges::find(property_lists[0], property) != property_lists[0].end();
}

bool QualityFilter::allows_attribute_2nd(std::uint32_t vital) const {
  return std::ranges::find(attribute_lists[1], vital) != attribute_lists[1].end();
}

AssetResult<ObjectHierarchy> ObjectHierarchy::decode(dat::Cursor& cursor) {
  constexpr std::uint32_t kNoParent = 0xFFFFFFFF;
  ObjectHierarchy hierarchy;
  hierarchy.id = OSTREL_TRY(cursor.data_id());
  // Each waiting entry is a node still to be read, and every node takes more than one byte,
  // so more waiting entries than bytes left cannot be honest data: that bound keeps a few
  // large child counts from growing the stack past the payload's size.
  std::vector<std::uint32_t> pending{kNoParent};
  while (!pending.empty()) {
    const std::uint32_t parent = pending.back();
    pending.pop_back();
    HierarchyNode node;
    node.name = OSTREL_TRY(obfuscated_string(cursor));
    node.id = OSTREL_TRY(cursor.u32());
    auto child_count = OSTREL_TRY(cursor.u32());
    const std::uint64_t waiting = std::uint64_t{child_count} + pending.size();
    if (waiting > cursor.remaining()) {
      return std::unexpected(dat::DatError::overrun(waiting - cursor.remaining()));
    }
    const auto index = static_cast<std::uint32_t>(hierarchy.nodes.size());
    hierarchy.nodes.push_back(std::move(node));
    if (parent != kNoParent) {
      hierarchy.nodes[parent].children.push_back(index);
    }
    pending.insert(pending.end(), child_count, index);
  }
  return hierarchy;
}

namespace {

constexpr DataId kRootMapper{0x25000000};

std::optional<DidMapper> fetch_mapper(const primitives::AssetSource& source, DataId id) {
  auto bytes = source.read(id);
  if (!bytes) {
    return std::nullopt;
  }
  auto mapper = DidMapper::decode_payload(id, *bytes);
  if (!mapper) {
    return std::nullopt;
  }
  return std::move(*mapper);
}

std::optional<std::uint32_t> first_match(
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries, std::uint32_t key) {
  for (const auto& [enum_value, data_id] : entries) {
    if (enum_value == key) {
      return data_id;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<DataId> did_by_enum(const primitives::AssetSource& source, std::uint32_t outer,
                                  std::uint32_t inner) {
  auto root = fetch_mapper(source, kRootMapper);
  if (!root) {
    return std::nullopt;
  }
  auto second_id = first_match(root->enum_to_id, outer);
  if (!second_id) {
    return std::nullopt;
  }
  auto second = fetch_mapper(source, DataId{*second_id});
  if (!second) {
    return std::nullopt;
  }
  auto found = first_match(second->enum_to_id, inner);
  if (!found || *found == 0) {
    return std::nullopt;
  }
  return DataId{*found};
}

void write_form(std::string& out, const EnumMapper& value) {
  RecordForm(out, "EnumMapper")
      .field("id", value.id)
      .field("base_emp_did", value.base_emp_did)
      .field("id_to_string", value.id_to_string)
      .end();
}

void write_form(std::string& out, const DidMapper& value) {
  RecordForm(out, "DidMapper")
      .field("id", value.id)
      .field("enum_to_id", value.enum_to_id)
      .field("enum_to_name", value.enum_to_name)
      .field("enum_to_id_internal", value.enum_to_id_internal)
      .field("enum_to_name_internal", value.enum_to_name_internal)
      .end();
}

void write_form(std::string& out, const DualDidMapper& value) {
  primitives::write_wrapped(out, "DualDidMapper", value.mapper);
}

void write_form(std::string& out, const QualityFilter& value) {
  RecordForm(out, "QualityFilter")
      .field("id", value.id)
      .field("property_lists", value.property_lists)
      .field("attribute_lists", value.attribute_lists)
      .end();
}

void write_form(std::string& out, const HierarchyNode& value) {
  RecordForm(out, "HierarchyNode")
      .field("name", value.name)
      .field("id", value.id)
      .field("children", value.children)
      .end();
}

void write_form(std::string& out, const ObjectHierarchy& value) {
  RecordForm(out, "ObjectHierarchy").field("id", value.id).field("nodes", value.nodes).end();
}

}  // namespace ostrel::assets
