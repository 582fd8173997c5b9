#include <ostrel/primitives/asset.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::primitives {

void write_form(std::string& out, ContainerEra era) {
  out += era == ContainerEra::Modern ? "Modern" : "Classic";
}

std::string AssetSourceError::message() const {
  switch (kind) {
    case Kind::NotFound:
      return "no such object: " + display(id);
    case Kind::Malformed:
      return "object " + display(id) + " is malformed: " + reason;
    case Kind::Io:
      return "i/o error reading " + display(id) + ": " + error.message();
  }
  return "no such object: " + display(id);
}

void write_form(std::string& out, const AssetSourceError& error) {
  switch (error.kind) {
    case AssetSourceError::Kind::NotFound:
      write_wrapped(out, "NotFound", error.id);
      return;
    case AssetSourceError::Kind::Malformed:
      RecordForm(out, "Malformed").field("id", error.id).field("reason", error.reason).end();
      return;
    case AssetSourceError::Kind::Io:
      RecordForm(out, "Io").field("id", error.id).field("error", error.error.message()).end();
      return;
  }
}

void MemoryAssetSource::add(DataId id, RecordKind kind, std::vector<std::uint8_t> bytes) {
  add(id, kind, std::move(bytes), main_era_);
}

void MemoryAssetSource::add(DataId id, RecordKind kind, std::vector<std::uint8_t> bytes,
                            ContainerEra era) {
  entries_.insert_or_assign(id, Entry{kind, era, std::move(bytes)});
}

void MemoryAssetSource::fail(DataId id, RecordKind kind, AssetSourceError error) {
  entries_.insert_or_assign(id, Entry{kind, main_era_, std::unexpected(std::move(error))});
}

std::expected<std::vector<std::uint8_t>, AssetSourceError> MemoryAssetSource::read(
    DataId id) const {
  const auto found = entries_.find(id);
  if (found == entries_.end()) {
    return std::unexpected(AssetSourceError::not_found(id));
  }
  return found->second.bytes;
}

bool MemoryAssetSource::exists(DataId id) const {
  const auto found = entries_.find(id);
  if (found == entries_.end()) {
    return false;
  }
  const auto& bytes = found->second.bytes;
  return bytes.has_value() || bytes.error().kind != AssetSourceError::Kind::NotFound;
}

std::vector<DataId> MemoryAssetSource::iter_type(RecordKind kind) const {
  std::vector<DataId> ids;
  for (const auto& [id, entry] : entries_) {
    if (entry.kind == kind && exists(id)) {
      ids.push_back(id);
    }
  }
  return ids;
}

ContainerEra MemoryAssetSource::container_era_of(DataId id) const {
  const auto found = entries_.find(id);
  return found == entries_.end() ? main_era_ : found->second.era;
}

}  // namespace ostrel::primitives
