#include <ostrel/primitives/try.hpp>
#include <ostrel/protocol/allegiance_messages.hpp>

#include "message_fields.hpp"

#include <cmath>

namespace ostrel::protocol {

using primitives::RecordForm;

namespace {

constexpr std::uint32_t kHasLevel = 0x8;
constexpr std::uint32_t kSplitTimes = 0x4;
// Set on a member read without a level word.
constexpr std::uint32_t kLevelAbsent = 0x10;
constexpr const char* kNarrow = "the wire field is narrower than the client's stored word";

template <class T>
Result<void> read_narrow(Reader& reader, std::uint32_t& target) {
  T value{};
  OSTREL_TRY_VOID(fields::get(reader, value));
  target = value;
  return {};
}

Result<void> check_width(std::uint32_t value, std::uint32_t max, const char* field) {
  if (value > max) {
    return std::unexpected(MessageError::unencodable(field, kNarrow));
  }
  return {};
}

// A time in seconds from the older double form: truncated, with anything out of range or
// not a number pinned to the lowest value.
std::int32_t time_from_double(double x) {
  if (std::isnan(x) || x < -2147483648.0 || x >= 2147483648.0) {
    return INT32_MIN;
  }
  return static_cast<std::int32_t>(x);
}

}  // namespace

Result<AllegianceData> AllegianceData::read(Reader& reader) {
  AllegianceData m;
  OSTREL_TRY_VOID(fields::get_all(reader, m.id, m.cp_cached, m.cp_tithed, m.bitfield));
  OSTREL_TRY_VOID(read_narrow<std::uint8_t>(reader, m.gender));
  OSTREL_TRY_VOID(read_narrow<std::uint8_t>(reader, m.heritage_group));
  OSTREL_TRY_VOID(read_narrow<std::uint16_t>(reader, m.rank));
  if ((m.bitfield & kHasLevel) != 0) {
    OSTREL_TRY_VOID(fields::get(reader, m.level));
  } else {
    m.bitfield |= kLevelAbsent;
  }
  OSTREL_TRY_VOID(read_narrow<std::uint16_t>(reader, m.loyalty));
  OSTREL_TRY_VOID(read_narrow<std::uint16_t>(reader, m.leadership));
  if ((m.bitfield & kSplitTimes) != 0) {
    OSTREL_TRY_VOID(fields::get_all(reader, m.time_online, m.allegiance_age));
  } else {
    double online = 0;
    OSTREL_TRY_VOID(fields::get(reader, online));
    m.time_online = time_from_double(online);
  }
  OSTREL_TRY_VOID(fields::get(reader, m.name));
  return m;
}

Result<void> AllegianceData::write(Writer& writer) const {
  OSTREL_TRY_VOID(check_width(gender, 0xFF, "allegiance gender"));
  OSTREL_TRY_VOID(check_width(heritage_group, 0xFF, "allegiance heritage group"));
  OSTREL_TRY_VOID(check_width(rank, 0xFFFF, "allegiance rank"));
  OSTREL_TRY_VOID(check_width(loyalty, 0xFFFF, "allegiance loyalty"));
  OSTREL_TRY_VOID(check_width(leadership, 0xFFFF, "allegiance leadership"));
  OSTREL_TRY_VOID(fields::put_all(writer, id, cp_cached, cp_tithed, bitfield));
  writer.u8(static_cast<std::uint8_t>(gender));
  writer.u8(static_cast<std::uint8_t>(heritage_group));
  writer.u16(static_cast<std::uint16_t>(rank));
  if ((bitfield & kHasLevel) != 0) {
    writer.u32(level);
  }
  writer.u16(static_cast<std::uint16_t>(loyalty));
  writer.u16(static_cast<std::uint16_t>(leadership));
  if ((bitfield & kSplitTimes) != 0) {
    writer.i32(time_online);
    writer.i32(allegiance_age);
  } else {
    writer.f64(static_cast<double>(time_online));
  }
  return fields::put(writer, name);
}

Result<AllegiancePools> AllegiancePools::read(Reader& reader) {
  return fields::read_as<AllegiancePools>(reader, [](AllegiancePools& m) {
    return std::tie(m.monarch_broadcast_time, m.monarch_broadcasts_today, m.spokes_broadcast_time,
                    m.spokes_broadcasts_today);
  });
}
Result<void> AllegiancePools::write(Writer& writer) const {
  return fields::put_all(writer, monarch_broadcast_time, monarch_broadcasts_today,
                         spokes_broadcast_time, spokes_broadcasts_today);
}

namespace {

template <class T>
Result<void> get_optional(Reader& reader, std::optional<T>& target) {
  T value{};
  OSTREL_TRY_VOID(fields::get(reader, value));
  target = std::move(value);
  return {};
}

template <class A, class B>
Result<void> get_optional(Reader& reader, std::optional<std::pair<A, B>>& target) {
  std::pair<A, B> value{};
  OSTREL_TRY_VOID(fields::get_all(reader, value.first, value.second));
  target = std::move(value);
  return {};
}

// The version-dependent parts, in wire order; stops where the version's parts end.
Result<void> read_parts(Reader& reader, AllegianceHierarchy& m, std::uint32_t version) {
  if (version >= 6) {
    auto officers = reader.phash<ObjectId>([](Reader& r) { return r.u32(); });
    if (!officers) {
      return std::unexpected(officers.error());
    }
    m.officers = std::move(*officers);
    if (version >= 9) {
      OSTREL_TRY_VOID(get_optional(reader, m.officer_titles));
    }
  } else {
    if (version >= 1) {
      OSTREL_TRY_VOID(get_optional(reader, m.old_officer));
    }
    if (version < 2) {
      return {};
    }
  }
  OSTREL_TRY_VOID(get_optional(reader, m.pools));
  if (version < 3) {
    return {};
  }
  OSTREL_TRY_VOID(get_optional(reader, m.motd));
  if (version < 4) {
    return {};
  }
  OSTREL_TRY_VOID(get_optional(reader, m.chat_room_id));
  if (version < 7) {
    return {};
  }
  OSTREL_TRY_VOID(get_optional(reader, m.bind_point));
  if (version < 8) {
    return {};
  }
  OSTREL_TRY_VOID(get_optional(reader, m.allegiance_name));
  if (version >= 10) {
    OSTREL_TRY_VOID(get_optional(reader, m.is_locked));
  }
  if (version >= 11) {
    OSTREL_TRY_VOID(get_optional(reader, m.approved_vassal));
  }
  return {};
}

}  // namespace

Result<AllegianceHierarchy> AllegianceHierarchy::read(Reader& reader) {
  AllegianceHierarchy m;
  std::uint32_t first = 0;
  OSTREL_TRY_VOID(fields::get(reader, first));
  const std::uint32_t count = first & 0xFFFF;
  m.version = first >> 16;
  OSTREL_TRY_VOID(read_parts(reader, m, std::min(m.version, kNewestAllegianceVersion)));
  // Each member is at least 28 bytes; the count is at most 0xFFFF, so no hostile reserve.
  for (std::uint32_t i = 0; i < count; ++i) {
    std::optional<ObjectId> patron;
    if (i > 0) {
      ObjectId id;
      OSTREL_TRY_VOID(fields::get(reader, id));
      patron = id;
    }
    auto member = OSTREL_TRY(AllegianceData::read(reader));
    m.members.emplace_back(patron, std::move(member));
  }
  return m;
}

Result<void> AllegianceHierarchy::write(Writer& writer) const {
  if (members.size() > 0xFFFFFFFFull) {
    return std::unexpected(
        MessageError::unencodable("allegiance-hierarchy count", "more than 4 G members"));
  }
  if (members.size() >= 0x10000 || version >= 0x10000) {
    return std::unexpected(MessageError::unencodable(
        "AllegianceHierarchy", "the count and version share one dword, 16 bits each"));
  }
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i == 0 && members[i].first) {
      return std::unexpected(MessageError::unencodable("allegiance-hierarchy first member",
                                                       "the monarch has no patron prefix"));
    }
    if (i > 0 && !members[i].first) {
      return std::unexpected(MessageError::unencodable(
          "allegiance-hierarchy members", "every record after the first carries its patron id"));
    }
  }
  writer.u32(version * 0x10000 + static_cast<std::uint32_t>(members.size()));
  if (officers) {
    OSTREL_TRY_VOID(writer.phash(*officers, [](Writer& w, std::uint32_t level) {
      w.u32(level);
      return Result<void>{};
    }));
  } else if (old_officer) {
    writer.u32(*old_officer);
  }
  if (officer_titles) {
    OSTREL_TRY_VOID(fields::put(writer, *officer_titles));
  }
  if (pools) {
    OSTREL_TRY_VOID(pools->write(writer));
  }
  if (motd) {
    OSTREL_TRY_VOID(fields::put_all(writer, motd->first, motd->second));
  }
  if (chat_room_id) {
    writer.u32(*chat_room_id);
  }
  if (bind_point) {
    bind_point->write(writer);
  }
  if (allegiance_name) {
    OSTREL_TRY_VOID(fields::put_all(writer, allegiance_name->first, allegiance_name->second));
  }
  if (is_locked) {
    writer.i32(*is_locked);
  }
  if (approved_vassal) {
    writer.u32(*approved_vassal);
  }
  for (const auto& [patron, member] : members) {
    if (patron) {
      writer.u32(patron->value);
    }
    OSTREL_TRY_VOID(member.write(writer));
  }
  return {};
}

Result<AllegianceProfile> AllegianceProfile::read(Reader& reader) {
  return fields::read_as<AllegianceProfile>(reader, [](AllegianceProfile& m) {
    return std::tie(m.total_members, m.total_vassals, m.hierarchy);
  });
}
Result<void> AllegianceProfile::write(Writer& writer) const {
  return fields::put_all(writer, total_members, total_vassals, hierarchy);
}

Result<AllegianceUpdate> AllegianceUpdate::read(Reader& reader) {
  return fields::read_as<AllegianceUpdate>(
      reader, [](AllegianceUpdate& m) { return std::tie(m.rank, m.profile); });
}
Result<void> AllegianceUpdate::write(Writer& writer) const {
  return fields::put_all(writer, rank, profile);
}

Result<AllegianceInfoResponse> AllegianceInfoResponse::read(Reader& reader) {
  return fields::read_as<AllegianceInfoResponse>(
      reader, [](AllegianceInfoResponse& m) { return std::tie(m.target, m.profile); });
}
Result<void> AllegianceInfoResponse::write(Writer& writer) const {
  return fields::put_all(writer, target, profile);
}

void write_form(std::string& out, const AllegianceData& v) {
  RecordForm(out, "AllegianceData")
      .field("id", v.id)
      .field("name", v.name)
      .field("gender", v.gender)
      .field("heritage_group", v.heritage_group)
      .field("rank", v.rank)
      .field("level", v.level)
      .field("bitfield", v.bitfield)
      .field("cp_tithed", v.cp_tithed)
      .field("cp_cached", v.cp_cached)
      .field("loyalty", v.loyalty)
      .field("leadership", v.leadership)
      .field("time_online", v.time_online)
      .field("allegiance_age", v.allegiance_age)
      .end();
}
void write_form(std::string& out, const AllegiancePools& v) {
  RecordForm(out, "AllegiancePools")
      .field("monarch_broadcast_time", v.monarch_broadcast_time)
      .field("monarch_broadcasts_today", v.monarch_broadcasts_today)
      .field("spokes_broadcast_time", v.spokes_broadcast_time)
      .field("spokes_broadcasts_today", v.spokes_broadcasts_today)
      .end();
}
void write_form(std::string& out, const AllegianceHierarchy& v) {
  RecordForm(out, "AllegianceHierarchy")
      .field("version", v.version)
      .field("old_officer", v.old_officer)
      .field("officers", v.officers)
      .field("officer_titles", v.officer_titles)
      .field("pools", v.pools)
      .field("motd", v.motd)
      .field("chat_room_id", v.chat_room_id)
      .field("bind_point", v.bind_point)
      .field("allegiance_name", v.allegiance_name)
      .field("is_locked", v.is_locked)
      .field("approved_vassal", v.approved_vassal)
      .field("members", v.members)
      .end();
}
void write_form(std::string& out, const AllegianceProfile& v) {
  RecordForm(out, "AllegianceProfile")
      .field("total_members", v.total_members)
      .field("total_vassals", v.total_vassals)
      .field("hierarchy", v.hierarchy)
      .end();
}
void write_form(std::string& out, const AllegianceUpdate& v) {
  RecordForm(out, "AllegianceUpdate").field("rank", v.rank).field("profile", v.profile).end();
}
void write_form(std::string& out, const AllegianceInfoResponse& v) {
  RecordForm(out, "AllegianceInfoResponse")
      .field("target", v.target)
      .field("profile", v.profile)
      .end();
}

}  // namespace ostrel::protocol
