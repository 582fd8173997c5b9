#include <ostrel/data-sets/ddd_outcome.hpp>

#include <ostrel/primitives/record_form.hpp>

#include <fmt/format.h>

#include <system_error>

namespace ostrel::data_sets {

namespace {

std::string id_text(primitives::DataId id) {
  return fmt::format("0x{:08X}", id.value);
}

std::string_view kind_name(DddRefusal::Kind kind) {
  switch (kind) {
    case DddRefusal::Kind::UnknownDatFile:
      return "UnknownDatFile";
    case DddRefusal::Kind::BadLength:
      return "BadLength";
    case DddRefusal::Kind::BadCompressedFlag:
      return "BadCompressedFlag";
    case DddRefusal::Kind::ZeroVersion:
      return "ZeroVersion";
    case DddRefusal::Kind::VersionTooLarge:
      return "VersionTooLarge";
    case DddRefusal::Kind::WrongDatFile:
      return "WrongDatFile";
    case DddRefusal::Kind::Decompress:
      return "Decompress";
    case DddRefusal::Kind::ReservedId:
      return "ReservedId";
    case DddRefusal::Kind::HashMismatch:
      return "HashMismatch";
    case DddRefusal::Kind::OverlayRefused:
      return "OverlayRefused";
    case DddRefusal::Kind::Write:
      return "Write";
    case DddRefusal::Kind::DiskFull:
      return "DiskFull";
    case DddRefusal::Kind::TooLarge:
      return "TooLarge";
    case DddRefusal::Kind::NoFolder:
      return "NoFolder";
  }
  return "NoFolder";
}

}  // namespace

DddRefusal DddRefusal::of(Kind kind) {
  DddRefusal refusal;
  refusal.kind = kind;
  return refusal;
}

DddRefusal DddRefusal::unknown_dat_file(std::uint32_t dat_file_type, std::uint32_t dat_file_id) {
  DddRefusal refusal = of(Kind::UnknownDatFile);
  refusal.dat_file_type = dat_file_type;
  refusal.dat_file_id = dat_file_id;
  return refusal;
}

DddRefusal DddRefusal::bad_length(std::uint32_t declared, std::uint64_t carried) {
  DddRefusal refusal = of(Kind::BadLength);
  refusal.declared = declared;
  refusal.carried = carried;
  return refusal;
}

DddRefusal DddRefusal::bad_compressed_flag(std::uint8_t flag) {
  DddRefusal refusal = of(Kind::BadCompressedFlag);
  refusal.flag = flag;
  return refusal;
}

DddRefusal DddRefusal::version_too_large(std::uint32_t version) {
  DddRefusal refusal = of(Kind::VersionTooLarge);
  refusal.version = version;
  return refusal;
}

DddRefusal DddRefusal::wrong_dat_file(primitives::DataId id, Slot slot, std::optional<Slot> home) {
  DddRefusal refusal = of(Kind::WrongDatFile);
  refusal.id = id;
  refusal.slot = slot;
  refusal.home = home;
  return refusal;
}

DddRefusal DddRefusal::reserved_id(primitives::DataId id) {
  DddRefusal refusal = of(Kind::ReservedId);
  refusal.id = id;
  return refusal;
}

DddRefusal DddRefusal::hash_mismatch(primitives::DataId id) {
  DddRefusal refusal = of(Kind::HashMismatch);
  refusal.id = id;
  return refusal;
}

DddRefusal DddRefusal::too_large(std::uint64_t size) {
  DddRefusal refusal = of(Kind::TooLarge);
  refusal.size = size;
  return refusal;
}

DddRefusal DddRefusal::with_text(Kind kind, std::string text) {
  DddRefusal refusal = of(kind);
  refusal.text = std::move(text);
  return refusal;
}

DddRefusal DddRefusal::from_write(const dat::DatError& error) {
  if (error.kind == dat::DatError::Kind::Io && error.io == std::errc::no_space_on_device) {
    return of(Kind::DiskFull);
  }
  return with_text(Kind::Write, error.message());
}

std::string DddRefusal::message() const {
  switch (kind) {
    case Kind::UnknownDatFile:
      return fmt::format("no dat file is open for (0x{:X}, {})", dat_file_type, dat_file_id);
    case Kind::BadLength:
      return fmt::format("the record declares {} bytes (payload {}) and carries {}", declared,
                         declared < 4 ? 0 : declared - 4, carried);
    case Kind::BadCompressedFlag:
      return fmt::format("the compressed flag is {}, not 0 or 1", flag);
    case Kind::ZeroVersion:
      return "the record has version 0, which the dat writer refuses";
    case Kind::VersionTooLarge:
      return fmt::format("version {} does not fit the directory entry's version field", version);
    case Kind::WrongDatFile:
      return fmt::format("{} belongs in {}, not in {}", id_text(id), primitives::to_form(home),
                         base_name_of(slot));
    case Kind::Decompress:
    case Kind::Write:
      return text;
    case Kind::ReservedId:
      return fmt::format("{} is one of the overlay's own records", id_text(id));
    case Kind::HashMismatch:
      return fmt::format("{} is not the record the world's overlay manifest names", id_text(id));
    case Kind::OverlayRefused:
      return fmt::format("the world's overlay is refused: {}", text);
    case Kind::DiskFull:
      return "the disk is full";
    case Kind::TooLarge:
      return fmt::format("the record declares {} bytes, more than any record", size);
    case Kind::NoFolder:
      return "there is no overlay folder for this world";
  }
  return "there is no overlay folder for this world";
}

void write_form(std::string& out, DddRefusal::Kind kind) {
  out += kind_name(kind);
}

void write_form(std::string& out, const DddRefusal& refusal) {
  primitives::write_wrapped(out, kind_name(refusal.kind), refusal.message());
}

namespace outcome {

void write_form(std::string& out, const Applied& value) {
  primitives::RecordForm(out, "Applied")
      .raw_field("id", id_text(value.id))
      .field("slot", value.slot)
      .field("bytes", value.bytes)
      .field("saved", value.saved)
      .end();
}

void write_form(std::string& out, const RefusedOlderIteration& value) {
  primitives::RecordForm(out, "RefusedOlderIteration")
      .raw_field("id", id_text(value.id))
      .field("slot", value.slot)
      .end();
}

void write_form(std::string& out, const IterationListKept& value) {
  primitives::write_wrapped(out, "IterationListKept", value.slot);
}

void write_form(std::string& out, const Refused& value) {
  primitives::write_wrapped(out, "Refused", value.refusal);
}

}  // namespace outcome

void write_form(std::string& out, const DataOutcome& value) {
  std::visit([&](const auto& arm) { outcome::write_form(out, arm); }, value);
}

}  // namespace ostrel::data_sets
