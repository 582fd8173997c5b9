#pragma once

// The error of every record decoder and of the picture lookup. Cursor failures arrive inside
// it unchanged (the `Dat` variant), so a short payload still reports how many bytes it lacked.

#include <ostrel/dat/divine.hpp>
#include <ostrel/dat/error.hpp>
#include <ostrel/primitives/ids.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace ostrel::assets {

using primitives::ContainerEra;
using primitives::DataId;

struct AssetError {
  enum class Kind : std::uint8_t {
    Dat,          // dat
    IdMismatch,   // directory, payload
    UnknownTag,   // what, value (the tag)
    Unsupported,  // what, value
    NoDecoder,    // db_type
    Unresolved,   // id
    // The picture lookup's walk stopped at record `id`.
    ReadFailed,    // id, cause
    DecodeFailed,  // id, cause
    NoPicture,     // id
  };

  Kind kind = Kind::Dat;
  dat::DatError dat;
  DataId directory;
  DataId payload;
  // Names the field whose value was refused; always a literal.
  std::string_view what;
  std::uint32_t value = 0;
  dat::DbType db_type = dat::DbType::None;
  DataId id;
  // ReadFailed, DecodeFailed: the text of the read's or the decoder's failure. The walk's
  // callers only show it, so the lower error is not kept whole.
  std::string cause;

  AssetError() = default;
  // Every cursor failure passes through a reading unchanged.
  AssetError(dat::DatError error)  // NOLINT: converts implicitly on purpose
      : kind(Kind::Dat), dat(std::move(error)) {}

  static AssetError id_mismatch(DataId directory, DataId payload);
  static AssetError unknown_tag(std::string_view what, std::uint32_t tag);
  static AssetError unsupported(std::string_view what, std::uint32_t value);
  static AssetError no_decoder(dat::DbType kind);
  static AssetError unresolved(DataId id);
  static AssetError read_failed(DataId id, const dat::DatError& error);
  static AssetError decode_failed(DataId id, const AssetError& error);
  static AssetError no_picture(DataId id);

  // "payload declares id 0x0100000B, directory says 0x0100000A",
  // "animation hook: unknown tag 0x1B", "vertex-array type: unsupported value 2", ...,
  // "reading 0x05000001 failed: ...", "0x08000001 leads to no picture".
  std::string message() const;

  friend bool operator==(const AssetError&, const AssetError&) = default;
};

// Diagnostic form: Dat(Overrun(4)), IdMismatch { directory: DataId(..), payload: DataId(..) },
// UnknownTag { what: "animation hook", tag: 27 }, ..., ReadFailed { id: DataId(..), cause: ".." },
// NoPicture(DataId(..)).
void write_form(std::string& out, const AssetError& error);

template <class T>
using AssetResult = std::expected<T, AssetError>;

}  // namespace ostrel::assets
