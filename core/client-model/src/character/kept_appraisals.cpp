#include <ostrel/client-model/character/kept_appraisals.hpp>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <tuple>

#include <fmt/format.h>

#include <ostrel/client-model/log_targets.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/utf8.hpp>
#include <ostrel/protocol/archive.hpp>

namespace ostrel::client_model {

using primitives::RecordForm;
using protocol::Reader;
using protocol::Writer;

namespace {

constexpr std::uint32_t kCreatureType = 0x10;
// Object id, assessed, seen, place and body length: the least an entry header takes.
constexpr std::size_t kEntryHeaderSize = 4 + 8 + 8 + 1 + 4;

std::uint64_t lifetime_of(Place place) {
  switch (place) {
    case Place::Kept:
      return kKeptLifetime;
    case Place::Carried:
      return kCarriedLifetime;
    case Place::Passing:
      break;
  }
  return kPassingLifetime;
}

Place place_from_byte(std::uint8_t byte) {
  switch (byte) {
    case 1:
      return Place::Kept;
    case 2:
      return Place::Carried;
    default:
      return Place::Passing;
  }
}

std::optional<KeptBytes> write_body(const Kept& kept) {
  Writer writer;
  if (!writer.pstring(kept.stamp.name)) {
    return std::nullopt;
  }
  const Stamp& s = kept.stamp;
  for (std::uint32_t v : {s.wcid, s.obj_type, s.icon, s.overlay, s.underlay, s.material, s.value,
                          s.valid_locations, s.workmanship}) {
    writer.u32(v);
  }
  for (std::uint16_t v : {s.burden, s.stack, s.structure, s.max_structure, s.spell}) {
    writer.u16(v);
  }
  if (!kept.profile.write(writer)) {
    return std::nullopt;
  }
  return std::move(writer).finish();
}

std::optional<std::pair<Stamp, protocol::AppraisalProfile>> read_body(protocol::ByteView body) {
  Reader reader(body, 0);
  auto name = reader.pstring();
  if (!name) {
    return std::nullopt;
  }
  Stamp s;
  s.name = std::move(*name);
  for (std::uint32_t* field : {&s.wcid, &s.obj_type, &s.icon, &s.overlay, &s.underlay, &s.material,
                               &s.value, &s.valid_locations, &s.workmanship}) {
    auto v = reader.u32();
    if (!v) {
      return std::nullopt;
    }
    *field = *v;
  }
  for (std::uint16_t* field : {&s.burden, &s.stack, &s.structure, &s.max_structure, &s.spell}) {
    auto v = reader.u16();
    if (!v) {
      return std::nullopt;
    }
    *field = *v;
  }
  auto profile = protocol::AppraisalProfile::read(reader);
  if (!profile || !reader.at_end()) {
    return std::nullopt;
  }
  return std::pair{std::move(s), std::move(*profile)};
}

}  // namespace

Stamp Stamp::of(const protocol::PublicWeenieDesc& desc) {
  Stamp s;
  s.name = desc.name;
  s.wcid = desc.wcid;
  s.obj_type = desc.obj_type;
  s.icon = desc.icon_id.value;
  s.overlay = desc.icon_overlay_id.value_or(primitives::DataId{}).value;
  s.underlay = desc.icon_underlay_id.value_or(primitives::DataId{}).value;
  s.material = desc.material_type.value_or(0);
  s.value = desc.value.value_or(0);
  s.valid_locations = desc.valid_locations.value_or(0);
  s.workmanship = desc.workmanship ? std::bit_cast<std::uint32_t>(*desc.workmanship) : 0;
  s.burden = desc.burden.value_or(0);
  s.stack = desc.stack_size.value_or(0);
  s.structure = desc.structure.value_or(0);
  s.max_structure = desc.max_structure.value_or(0);
  s.spell = desc.spell_id.value_or(0);
  return s;
}

KeptFileKind kept_file_kind(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kKeptAppraisalsMagic, 4) != 0) {
    return KeptFileKind::Damaged;
  }
  Reader reader(bytes.subspan(4, 4), 4);
  return *reader.u32() == kKeptAppraisalsVersion ? KeptFileKind::Current
                                                 : KeptFileKind::UnknownVersion;
}

void AppraisalStore::keep(ObjectId id, const Stamp& stamp, Place place,
                          const protocol::AppraisalProfile& profile) {
  if (!file || profile.success_flag == 0 || (stamp.obj_type & kCreatureType) != 0) {
    return;
  }
  entries.insert_or_assign(id, Kept{stamp, wall, wall, place, profile});
  if (!unsaved_since) {
    unsaved_since = now;
  }
}

void AppraisalStore::forget(ObjectId id) {
  if (entries.erase(id) != 0 && !unsaved_since) {
    unsaved_since = now;
  }
}

bool AppraisalStore::prune(std::uint64_t wall_seconds) {
  const std::size_t before = entries.size();
  std::erase_if(entries, [&](const auto& item) {
    const Kept& kept = item.second;
    const std::uint64_t age = wall_seconds > kept.seen ? wall_seconds - kept.seen : 0;
    return age >= lifetime_of(kept.place);
  });
  if (entries.size() > kMaxKeptAppraisals) {
    std::vector<std::tuple<std::uint8_t, std::uint64_t, ObjectId>> order;
    order.reserve(entries.size());
    for (const auto& [id, kept] : entries) {
      order.emplace_back(static_cast<std::uint8_t>(kept.place), kept.seen, id);
    }
    std::sort(order.begin(), order.end());
    const std::size_t excess = entries.size() - kMaxKeptAppraisals;
    for (std::size_t i = 0; i < excess; ++i) {
      entries.erase(std::get<2>(order[i]));
    }
  }
  return entries.size() != before;
}

KeptBytes AppraisalStore::to_bytes() const {
  std::vector<std::pair<const std::pair<const ObjectId, Kept>*, KeptBytes>> bodies;
  for (const auto& item : entries) {
    if (auto body = write_body(item.second)) {
      bodies.emplace_back(&item, std::move(*body));
    }
  }
  Writer writer;
  writer.bytes(protocol::ByteView(reinterpret_cast<const std::uint8_t*>(kKeptAppraisalsMagic), 4));
  writer.u32(kKeptAppraisalsVersion);
  writer.u32(static_cast<std::uint32_t>(std::min<std::size_t>(bodies.size(), 0xFFFFFFFF)));
  for (const auto& [item, body] : bodies) {
    writer.u32(item->first.value);
    writer.u64(item->second.assessed);
    writer.u64(item->second.seen);
    writer.u8(static_cast<std::uint8_t>(item->second.place));
    writer.u32(static_cast<std::uint32_t>(body.size()));
    writer.bytes(body);
  }
  return std::move(writer).finish();
}

std::map<ObjectId, Kept> AppraisalStore::parse(std::span<const std::uint8_t> bytes) {
  std::map<ObjectId, Kept> out;
  if (kept_file_kind(bytes) != KeptFileKind::Current) {
    return out;
  }
  Reader reader(bytes.subspan(8), 8);
  const auto count = reader.u32();
  if (!count) {
    return out;
  }
  // The count is only a promise: the loop ends as soon as the bytes do, and nothing is
  // reserved from it.
  for (std::uint32_t i = 0; i < *count && reader.remaining() >= kEntryHeaderSize; ++i) {
    const auto id = reader.u32();
    const auto assessed = reader.u64();
    const auto seen = reader.u64();
    const auto place = reader.u8();
    const auto length = reader.u32();
    if (!id || !assessed || !seen || !place || !length || *length > reader.remaining()) {
      break;
    }
    const auto body = reader.bytes(*length);
    if (!body) {
      break;
    }
    auto read = read_body(*body);
    if (!read) {
      continue;
    }
    out.insert_or_assign(ObjectId{*id}, Kept{std::move(read->first), *assessed, *seen,
                                             place_from_byte(*place), std::move(read->second)});
  }
  return out;
}

std::vector<PendingKeptWrite> AppraisalStore::take_pending() {
  std::vector<PendingKeptWrite> out;
  out.reserve(pending.size());
  for (auto& [path, bytes] : pending) {
    out.push_back(PendingKeptWrite{path, std::move(bytes)});
  }
  pending.clear();
  return out;
}

std::string AppraisalStore::file_name(std::string_view world, std::string_view character) {
  const auto clean = [](std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
      const auto decoded = primitives::utf8::decode_at(text, at);
      const char c = text[at];
      const bool keep = decoded.length == 1 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                                (c >= '0' && c <= '9'));
      out += keep ? c : '_';
      at += decoded.length;
    }
    return out;
  };
  return fmt::format("assessments-{}-{}.bin", clean(world), clean(character));
}

std::string KeptFileError::message() const {
  switch (kind) {
    case Kind::Read:
      return fmt::format("The kept appraisals could not be read from {}: {}.", path, reason);
    case Kind::Write:
      return fmt::format("The kept appraisals could not be written to {}: {}.", path, reason);
    case Kind::Rename:
      return fmt::format("The kept appraisals could not be moved into place at {}: {}.", path,
                         reason);
  }
  return "The kept appraisals file failed.";
}

void write_form(std::string& out, const KeptFileError& error) {
  const char* kind = error.kind == KeptFileError::Kind::Read    ? "Read"
                     : error.kind == KeptFileError::Kind::Write ? "Write"
                                                                : "Rename";
  RecordForm(out, "KeptFileError")
      .field("kind", std::string(kind))
      .field("path", error.path)
      .field("reason", error.reason)
      .end();
}

std::expected<std::optional<KeptBytes>, KeptFileError> read_kept_appraisals_file(
    const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    if (ec) {
      return std::unexpected(KeptFileError{KeptFileError::Kind::Read, path.string(), ec.message()});
    }
    return std::optional<KeptBytes>{};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::unexpected(
        KeptFileError{KeptFileError::Kind::Read, path.string(), std::strerror(errno)});
  }
  KeptBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    return std::unexpected(
        KeptFileError{KeptFileError::Kind::Read, path.string(), "the read failed"});
  }
  return std::optional<KeptBytes>{std::move(bytes)};
}

std::expected<void, KeptFileError> save_kept_appraisals_file(const std::filesystem::path& path,
                                                             std::span<const std::uint8_t> bytes) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) {
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
      out.flush();
    }
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return std::unexpected(
          KeptFileError{KeptFileError::Kind::Write, temporary.string(), "the write failed"});
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return std::unexpected(KeptFileError{KeptFileError::Kind::Rename, path.string(), ec.message()});
  }
  primitives::log::debug(log_targets::kClientModel, "kept appraisals written to {} ({} bytes)",
                         path.string(), bytes.size());
  return {};
}

void write_form(std::string& out, Place place) {
  out += place == Place::Kept ? "Kept" : place == Place::Carried ? "Carried" : "Passing";
}

void write_form(std::string& out, const Stamp& s) {
  RecordForm(out, "Stamp")
      .field("name", s.name)
      .field("wcid", s.wcid)
      .field("obj_type", s.obj_type)
      .field("icon", s.icon)
      .field("overlay", s.overlay)
      .field("underlay", s.underlay)
      .field("material", s.material)
      .field("value", s.value)
      .field("valid_locations", s.valid_locations)
      .field("workmanship", s.workmanship)
      .field("burden", s.burden)
      .field("stack", s.stack)
      .field("structure", s.structure)
      .field("max_structure", s.max_structure)
      .field("spell", s.spell)
      .end();
}

void write_form(std::string& out, const Kept& kept) {
  RecordForm(out, "Kept")
      .field("stamp", kept.stamp)
      .field("assessed", kept.assessed)
      .field("seen", kept.seen)
      .field("place", kept.place)
      .field("profile", kept.profile)
      .end();
}

}  // namespace ostrel::client_model
