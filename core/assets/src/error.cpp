#include <ostrel/assets/error.hpp>

#include <ostrel/primitives/record_form.hpp>

#include <fmt/format.h>

namespace ostrel::assets {

AssetError AssetError::id_mismatch(DataId directory, DataId payload) {
  AssetError e;
  e.kind = Kind::IdMismatch;
  e.directory = directory;
  e.payload = payload;
  return e;
}

AssetError AssetError::unknown_tag(std::string_view what, std::uint32_t tag) {
  AssetError e;
  e.kind = Kind::UnknownTag;
  e.what = what;
  e.value = tag;
  return e;
}

AssetError AssetError::unsupported(std::string_view what, std::uint32_t value) {
  AssetError e;
  e.kind = Kind::Unsupported;
  e.what = what;
  e.value = value;
  return e;
}

AssetError AssetError::no_decoder(dat::DbType kind) {
  AssetError e;
  e.kind = Kind::NoDecoder;
  e.db_type = kind;
  return e;
}

AssetError AssetError::unresolved(DataId id) {
  AssetError e;
  e.kind = Kind::Unresolved;
  e.id = id;
  return e;
}

AssetError AssetError::read_failed(DataId id, const dat::DatError& error) {
  AssetError e;
  e.kind = Kind::ReadFailed;
  e.id = id;
  e.cause = error.message();
  return e;
}

AssetError AssetError::decode_failed(DataId id, const AssetError& error) {
  AssetError e;
  e.kind = Kind::DecodeFailed;
  e.id = id;
  e.cause = error.message();
  return e;
}

AssetError AssetError::no_picture(DataId id) {
  AssetError e;
  e.kind = Kind::NoPicture;
  e.id = id;
  return e;
}

std::string AssetError::message() const {
  switch (kind) {
    case Kind::Dat:
      return dat.message();
    case Kind::IdMismatch:
      return fmt::format("payload declares id {}, directory says {}", primitives::display(payload),
                         primitives::display(directory));
    case Kind::UnknownTag:
      return fmt::format("{}: unknown tag 0x{:X}", what, value);
    case Kind::Unsupported:
      return fmt::format("{}: unsupported value {}", what, value);
    case Kind::NoDecoder:
      return fmt::format("no decoder for {}", primitives::to_form(db_type));
    case Kind::Unresolved:
      return fmt::format("{} does not resolve to any of the four dats", primitives::display(id));
    case Kind::ReadFailed:
      return fmt::format("reading {} failed: {}", primitives::display(id), cause);
    case Kind::DecodeFailed:
      return fmt::format("decoding {} failed: {}", primitives::display(id), cause);
    case Kind::NoPicture:
      return fmt::format("{} leads to no picture", primitives::display(id));
  }
  return {};
}

void write_form(std::string& out, const AssetError& error) {
  using primitives::RecordForm;
  switch (error.kind) {
    case AssetError::Kind::Dat:
      primitives::write_wrapped(out, "Dat", error.dat);
      return;
    case AssetError::Kind::IdMismatch:
      RecordForm(out, "IdMismatch")
          .field("directory", error.directory)
          .field("payload", error.payload)
          .end();
      return;
    case AssetError::Kind::UnknownTag:
      RecordForm(out, "UnknownTag").field("what", error.what).field("tag", error.value).end();
      return;
    case AssetError::Kind::Unsupported:
      RecordForm(out, "Unsupported").field("what", error.what).field("value", error.value).end();
      return;
    case AssetError::Kind::NoDecoder:
      RecordForm(out, "NoDecoder").field("kind", error.db_type).end();
      return;
    case AssetError::Kind::Unresolved:
      RecordForm(out, "Unresolved").field("id", error.id).end();
      return;
    case AssetError::Kind::ReadFailed:
      RecordForm(out, "ReadFailed").field("id", error.id).field("cause", error.cause).end();
      return;
    case AssetError::Kind::DecodeFailed:
      RecordForm(out, "DecodeFailed").field("id", error.id).field("cause", error.cause).end();
      return;
    case AssetError::Kind::NoPicture:
      primitives::write_wrapped(out, "NoPicture", error.id);
      return;
  }
}

}  // namespace ostrel::assets
