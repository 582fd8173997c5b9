#include <ostrel/protocol/extension_messages.hpp>

#include "message_fields.hpp"

#include <algorithm>

namespace ostrel::protocol {

using primitives::RecordForm;

VelmirExtensions VelmirExtensions::offer() {
  VelmirExtensions extensions;
  for (std::string_view name : kOfferedExtensions) {
    extensions.names.emplace_back(name);
  }
  return extensions;
}

std::vector<std::string> VelmirExtensions::agreed() const {
  std::vector<std::string> kept;
  for (const std::string& name : names) {
    if (std::find(kOfferedExtensions.begin(), kOfferedExtensions.end(), name) !=
        kOfferedExtensions.end()) {
      kept.push_back(name);
    }
  }
  return kept;
}

Result<VelmirExtensions> VelmirExtensions::read(Reader& reader) {
  return fields::read_as<VelmirExtensions>(reader,
                                           [](VelmirExtensions& m) { return std::tie(m.names); });
}
Result<void> VelmirExtensions::write(Writer& writer) const {
  return fields::put_all(writer, names);
}

Result<AiFellow> AiFellow::read(Reader& reader) {
  return fields::read_as<AiFellow>(
      reader, [](AiFellow& m) { return std::tie(m.guid, m.name, m.mode, m.in_fellowship); });
}
Result<void> AiFellow::write(Writer& writer) const {
  return fields::put_all(writer, guid, name, mode, in_fellowship);
}

Result<AiFellows> AiFellows::read(Reader& reader) {
  return fields::read_as<AiFellows>(reader, [](AiFellows& m) { return std::tie(m.fellows); });
}
Result<void> AiFellows::write(Writer& writer) const {
  return fields::put_all(writer, fellows);
}

Result<Waypoint> Waypoint::read(Reader& reader) {
  return fields::read_as<Waypoint>(reader, [](Waypoint& m) {
    return std::tie(m.from, m.from_name, m.label, m.cell, m.x, m.y, m.z);
  });
}
Result<void> Waypoint::write(Writer& writer) const {
  return fields::put_all(writer, from, from_name, label, cell, x, y, z);
}

Result<JournalEntry> JournalEntry::read(Reader& reader) {
  JournalEntry entry;
  OSTREL_TRY_VOID(fields::get_all(reader, entry.from, entry.from_name, entry.title, entry.text));
  // Older servers end the entry after its text.
  if (reader.remaining() < 4) {
    return entry;
  }
  std::uint32_t has_location = 0;
  OSTREL_TRY_VOID(fields::get(reader, has_location));
  if (has_location != 0) {
    std::pair<float, float> place;
    OSTREL_TRY_VOID(fields::get_all(reader, place.first, place.second));
    entry.location = place;
  }
  return entry;
}
Result<void> JournalEntry::write(Writer& writer) const {
  OSTREL_TRY_VOID(fields::put_all(writer, from, from_name, title, text));
  if (location) {
    writer.u32(1);
    writer.f32(location->first);
    writer.f32(location->second);
  }
  return {};
}

Result<QuestTimer> QuestTimer::read(Reader& reader) {
  return fields::read_as<QuestTimer>(reader, [](QuestTimer& m) {
    return std::tie(m.name, m.title, m.solves, m.max_solves, m.min_delta, m.extra, m.ready_at);
  });
}
Result<void> QuestTimer::write(Writer& writer) const {
  return fields::put_all(writer, name, title, solves, max_solves, min_delta, extra, ready_at);
}

Result<QuestTimers> QuestTimers::read(Reader& reader) {
  return fields::read_as<QuestTimers>(reader, [](QuestTimers& m) {
    return std::tie(m.server_time, m.replace, m.timers, m.removed);
  });
}
Result<void> QuestTimers::write(Writer& writer) const {
  return fields::put_all(writer, server_time, replace, timers, removed);
}

void write_form(std::string& out, const VelmirExtensions& v) {
  RecordForm(out, "VelmirExtensions").field("names", v.names).end();
}

void write_form(std::string& out, const AiFellow& v) {
  RecordForm(out, "AiFellow")
      .field("guid", v.guid)
      .field("name", v.name)
      .field("mode", v.mode)
      .field("in_fellowship", v.in_fellowship)
      .end();
}

void write_form(std::string& out, const AiFellows& v) {
  RecordForm(out, "AiFellows").field("fellows", v.fellows).end();
}

void write_form(std::string& out, const Waypoint& v) {
  RecordForm(out, "Waypoint")
      .field("from", v.from)
      .field("from_name", v.from_name)
      .field("label", v.label)
      .field("cell", v.cell)
      .field("x", v.x)
      .field("y", v.y)
      .field("z", v.z)
      .end();
}

void write_form(std::string& out, const JournalEntry& v) {
  RecordForm(out, "JournalEntry")
      .field("from", v.from)
      .field("from_name", v.from_name)
      .field("title", v.title)
      .field("text", v.text)
      .field("location", v.location)
      .end();
}

void write_form(std::string& out, const QuestTimer& v) {
  RecordForm(out, "QuestTimer")
      .field("name", v.name)
      .field("title", v.title)
      .field("solves", v.solves)
      .field("max_solves", v.max_solves)
      .field("min_delta", v.min_delta)
      .field("extra", v.extra)
      .field("ready_at", v.ready_at)
      .end();
}

void write_form(std::string& out, const QuestTimers& v) {
  RecordForm(out, "QuestTimers")
      .field("server_time", v.server_time)
      .field("replace", v.replace)
      .field("timers", v.timers)
      .field("removed", v.removed)
      .end();
}

}  // namespace ostrel::protocol
