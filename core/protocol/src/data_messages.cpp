#include <ostrel/protocol/data_messages.hpp>

#include "message_fields.hpp"

namespace ostrel::protocol {

using primitives::RecordForm;

namespace {
constexpr std::uint32_t kManifestExactIterations = 0x1;
constexpr std::uint32_t kManifestHasBaseRecords = 0x2;
}  // namespace

Result<OverlayBase> OverlayBase::read(Reader& reader) {
  return fields::read_as<OverlayBase>(reader, [](OverlayBase& m) {
    return std::tie(m.dat_file_type, m.dat_file_id, m.fingerprint);
  });
}
Result<void> OverlayBase::write(Writer& writer) const {
  return fields::put_all(writer, dat_file_type, dat_file_id, fingerprint);
}

Result<PatchRevision> PatchRevision::read(Reader& reader) {
  return fields::read_as<PatchRevision>(reader, [](PatchRevision& m) {
    return std::tie(m.dat_file_type, m.dat_file_id, m.iteration, m.ids_to_download, m.ids_to_purge);
  });
}
Result<void> PatchRevision::write(Writer& writer) const {
  return fields::put_all(writer, dat_file_type, dat_file_id, iteration, ids_to_download,
                         ids_to_purge);
}

Result<OverlayRecord> OverlayRecord::read(Reader& reader) {
  return fields::read_as<OverlayRecord>(
      reader, [](OverlayRecord& m) { return std::tie(m.id, m.iteration, m.size, m.sha256); });
}
Result<void> OverlayRecord::write(Writer& writer) const {
  return fields::put_all(writer, id, iteration, size, sha256);
}

Result<OverlayTombstone> OverlayTombstone::read(Reader& reader) {
  return fields::read_as<OverlayTombstone>(
      reader, [](OverlayTombstone& m) { return std::tie(m.id, m.mask, m.iteration); });
}
Result<void> OverlayTombstone::write(Writer& writer) const {
  return fields::put_all(writer, id, mask, iteration);
}

Result<PendingRecord> PendingRecord::read(Reader& reader) {
  return fields::read_as<PendingRecord>(
      reader, [](PendingRecord& m) { return std::tie(m.dat_file_type, m.dat_file_id, m.id); });
}
Result<void> PendingRecord::write(Writer& writer) const {
  return fields::put_all(writer, dat_file_type, dat_file_id, id);
}

Result<DddInterrogation> DddInterrogation::read(Reader& reader) {
  return fields::read_as<DddInterrogation>(reader, [](DddInterrogation& m) {
    return std::tie(m.servers_region, m.name_rule_language, m.product_id, m.supported_languages);
  });
}
Result<void> DddInterrogation::write(Writer& writer) const {
  return fields::put_all(writer, servers_region, name_rule_language, product_id,
                         supported_languages);
}

Result<DddBeginDdd> DddBeginDdd::read(Reader& reader) {
  return fields::read_as<DddBeginDdd>(
      reader, [](DddBeginDdd& m) { return std::tie(m.data_expected, m.revisions); });
}
Result<void> DddBeginDdd::write(Writer& writer) const {
  return fields::put_all(writer, data_expected, revisions);
}

Result<DddRequestData> DddRequestData::read(Reader& reader) {
  return fields::read_as<DddRequestData>(
      reader, [](DddRequestData& m) { return std::tie(m.resource_type, m.resource_id); });
}
Result<void> DddRequestData::write(Writer& writer) const {
  return fields::put_all(writer, resource_type, resource_id);
}

Result<DddError> DddError::read(Reader& reader) {
  return fields::read_as<DddError>(
      reader, [](DddError& m) { return std::tie(m.resource_type, m.resource_id, m.error); });
}
Result<void> DddError::write(Writer& writer) const {
  return fields::put_all(writer, resource_type, resource_id, error);
}

OSTREL_FIELDLESS_RECORD(DddEndDdd)

OSTREL_FIELDLESS_RECORD(DddPatchtimePending)

Result<DddBulkDecline> DddBulkDecline::read(Reader& reader) {
  return fields::read_as<DddBulkDecline>(reader,
                                         [](DddBulkDecline& m) { return std::tie(m.pending); });
}
Result<void> DddBulkDecline::write(Writer& writer) const {
  return fields::put_all(writer, pending);
}

void write_form(std::string& out, const OverlayBase& v) {
  RecordForm(out, "OverlayBase")
      .field("dat_file_type", v.dat_file_type)
      .field("dat_file_id", v.dat_file_id)
      .field("fingerprint", v.fingerprint)
      .end();
}

void write_form(std::string& out, const PatchRevision& v) {
  RecordForm(out, "PatchRevision")
      .field("dat_file_type", v.dat_file_type)
      .field("dat_file_id", v.dat_file_id)
      .field("iteration", v.iteration)
      .field("ids_to_download", v.ids_to_download)
      .field("ids_to_purge", v.ids_to_purge)
      .end();
}

void write_form(std::string& out, const OverlayRecord& v) {
  RecordForm(out, "OverlayRecord")
      .field("id", v.id)
      .field("iteration", v.iteration)
      .field("size", v.size)
      .field("sha256", v.sha256)
      .end();
}

void write_form(std::string& out, const OverlayTombstone& v) {
  RecordForm(out, "OverlayTombstone")
      .field("id", v.id)
      .field("mask", v.mask)
      .field("iteration", v.iteration)
      .end();
}

void write_form(std::string& out, const PendingRecord& v) {
  RecordForm(out, "PendingRecord")
      .field("dat_file_type", v.dat_file_type)
      .field("dat_file_id", v.dat_file_id)
      .field("id", v.id)
      .end();
}

void write_form(std::string& out, const DddInterrogation& v) {
  RecordForm(out, "DddInterrogation")
      .field("servers_region", v.servers_region)
      .field("name_rule_language", v.name_rule_language)
      .field("product_id", v.product_id)
      .field("supported_languages", v.supported_languages)
      .end();
}

void write_form(std::string& out, const DddBeginDdd& v) {
  RecordForm(out, "DddBeginDdd")
      .field("data_expected", v.data_expected)
      .field("revisions", v.revisions)
      .end();
}

void write_form(std::string& out, const DddRequestData& v) {
  RecordForm(out, "DddRequestData")
      .field("resource_type", v.resource_type)
      .field("resource_id", v.resource_id)
      .end();
}

void write_form(std::string& out, const DddError& v) {
  RecordForm(out, "DddError")
      .field("resource_type", v.resource_type)
      .field("resource_id", v.resource_id)
      .field("error", v.error)
      .end();
}

void write_form(std::string& out, const DddBulkDecline& v) {
  RecordForm(out, "DddBulkDecline").field("pending", v.pending).end();
}
Result<MostlyConsecutiveIntSet> MostlyConsecutiveIntSet::read(Reader& reader) {
  MostlyConsecutiveIntSet set;
  OSTREL_TRY_VOID(fields::get(reader, set.iterations));
  // The running count wraps at 32 bits; a list that overshoots can never meet the count
  // and runs into the end of the body, which bounds the loop.
  const auto target = static_cast<std::uint32_t>(set.iterations);
  std::uint32_t counted = 0;
  while (counted != target) {
    std::int32_t entry = 0;
    OSTREL_TRY_VOID(fields::get(reader, entry));
    counted += entry >= 0 ? 1u : ~static_cast<std::uint32_t>(entry);
    set.ints.push_back(entry);
  }
  return set;
}
Result<void> MostlyConsecutiveIntSet::write(Writer& writer) const {
  writer.i32(iterations);
  for (std::int32_t entry : ints) {
    writer.i32(entry);
  }
  return {};
}

Result<TaggedIterationList> TaggedIterationList::read(Reader& reader) {
  return fields::read_as<TaggedIterationList>(reader, [](TaggedIterationList& m) {
    return std::tie(m.dat_file_type, m.dat_file_id, m.iterations);
  });
}
Result<void> TaggedIterationList::write(Writer& writer) const {
  return fields::put_all(writer, dat_file_type, dat_file_id, iterations);
}

Result<OverlayFileManifest> OverlayFileManifest::read(Reader& reader) {
  OverlayFileManifest file;
  OSTREL_TRY_VOID(fields::get_all(reader, file.dat_file_type, file.dat_file_id, file.base_name,
                                  file.base_fingerprint, file.base_iterations));
  std::uint32_t flags = 0;
  OSTREL_TRY_VOID(fields::get(reader, flags));
  file.exact_iterations = (flags & kManifestExactIterations) != 0;
  if ((flags & kManifestHasBaseRecords) != 0) {
    file.base_records.emplace();
    OSTREL_TRY_VOID(fields::get(reader, *file.base_records));
  }
  OSTREL_TRY_VOID(fields::get_all(reader, file.revisions, file.records, file.tombstones));
  return file;
}
Result<void> OverlayFileManifest::write(Writer& writer) const {
  OSTREL_TRY_VOID(fields::put_all(writer, dat_file_type, dat_file_id, base_name, base_fingerprint,
                                  base_iterations));
  writer.u32((exact_iterations ? kManifestExactIterations : 0) |
             (base_records ? kManifestHasBaseRecords : 0));
  if (base_records) {
    writer.bytes(*base_records);
  }
  return fields::put_all(writer, revisions, records, tombstones);
}

Result<DddInterrogationResponse> DddInterrogationResponse::read(Reader& reader) {
  DddInterrogationResponse response;
  OSTREL_TRY_VOID(fields::get_all(reader, response.client_language, response.iters_with_keys,
                                  response.iters_without_keys, response.flags));
  if ((response.flags & kHasOverlayBases) != 0) {
    OSTREL_TRY_VOID(fields::get(reader, response.overlay_bases));
  }
  return response;
}
Result<void> DddInterrogationResponse::write(Writer& writer) const {
  OSTREL_TRY_VOID(
      fields::put_all(writer, client_language, iters_with_keys, iters_without_keys, flags));
  if ((flags & kHasOverlayBases) != 0) {
    return fields::put(writer, overlay_bases);
  }
  return {};
}

Result<DddData> DddData::read(Reader& reader) {
  DddData data;
  OSTREL_TRY_VOID(fields::get_all(reader, data.dat_file_type, data.dat_file_id, data.resource_type,
                                  data.resource_id, data.iteration, data.compressed, data.version,
                                  data.data_size));
  const ByteView rest = reader.rest();
  data.data.assign(rest.begin(), rest.end());
  return data;
}
Result<void> DddData::write(Writer& writer) const {
  OSTREL_TRY_VOID(fields::put_all(writer, dat_file_type, dat_file_id, resource_type, resource_id,
                                  iteration, compressed, version, data_size));
  writer.bytes(data);
  return {};
}

Result<DddOverlayManifest> DddOverlayManifest::read(Reader& reader) {
  return fields::read_as<DddOverlayManifest>(
      reader, [](DddOverlayManifest& m) { return std::tie(m.world_key, m.total_bytes, m.files); });
}
Result<void> DddOverlayManifest::write(Writer& writer) const {
  return fields::put_all(writer, world_key, total_bytes, files);
}

Result<DddBulkOffer> DddBulkOffer::read(Reader& reader) {
  return fields::read_as<DddBulkOffer>(
      reader, [](DddBulkOffer& m) { return std::tie(m.port, m.token, m.records, m.bytes); });
}
Result<void> DddBulkOffer::write(Writer& writer) const {
  return fields::put_all(writer, port, token, records, bytes);
}

void write_form(std::string& out, const MostlyConsecutiveIntSet& v) {
  RecordForm(out, "MostlyConsecutiveIntSet")
      .field("iterations", v.iterations)
      .field("ints", v.ints)
      .end();
}

void write_form(std::string& out, const TaggedIterationList& v) {
  RecordForm(out, "TaggedIterationList")
      .field("dat_file_type", v.dat_file_type)
      .field("dat_file_id", v.dat_file_id)
      .field("iterations", v.iterations)
      .end();
}

void write_form(std::string& out, const OverlayFileManifest& v) {
  RecordForm(out, "OverlayFileManifest")
      .field("dat_file_type", v.dat_file_type)
      .field("dat_file_id", v.dat_file_id)
      .field("base_name", v.base_name)
      .field("base_fingerprint", v.base_fingerprint)
      .field("base_iterations", v.base_iterations)
      .field("exact_iterations", v.exact_iterations)
      .field("base_records", v.base_records)
      .field("revisions", v.revisions)
      .field("records", v.records)
      .field("tombstones", v.tombstones)
      .end();
}

void write_form(std::string& out, const DddInterrogationResponse& v) {
  RecordForm(out, "DddInterrogationResponse")
      .field("client_language", v.client_language)
      .field("iters_with_keys", v.iters_with_keys)
      .field("iters_without_keys", v.iters_without_keys)
      .field("flags", v.flags)
      .field("overlay_bases", v.overlay_bases)
      .end();
}

void write_form(std::string& out, const DddData& v) {
  RecordForm(out, "DddData")
      .field("dat_file_type", v.dat_file_type)
      .field("dat_file_id", v.dat_file_id)
      .field("resource_type", v.resource_type)
      .field("resource_id", v.resource_id)
      .field("iteration", v.iteration)
      .field("compressed", v.compressed)
      .field("version", v.version)
      .field("data_size", v.data_size)
      .field("data", v.data)
      .end();
}

void write_form(std::string& out, const DddOverlayManifest& v) {
  RecordForm(out, "DddOverlayManifest")
      .field("world_key", v.world_key)
      .field("total_bytes", v.total_bytes)
      .field("files", v.files)
      .end();
}

// The token is a credential: its bytes never reach a text.
void write_form(std::string& out, const DddBulkOffer& v) {
  RecordForm(out, "DddBulkOffer")
      .field("port", v.port)
      .raw_field("token", "<16 bytes>")
      .field("records", v.records)
      .field("bytes", v.bytes)
      .end();
}

}  // namespace ostrel::protocol
