#pragma once

// What became of one record of a world's data patch, and why a record is refused.

#include <ostrel/dat/error.hpp>
#include <ostrel/dat/writer.hpp>
#include <ostrel/data-sets/slots.hpp>
#include <ostrel/primitives/ids.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace ostrel::data_sets {

struct DddRefusal {
  enum class Kind : std::uint8_t {
    UnknownDatFile,     // dat_file_type, dat_file_id
    BadLength,          // declared, carried
    BadCompressedFlag,  // flag
    ZeroVersion,        //
    VersionTooLarge,    // version
    WrongDatFile,       // id, slot, home
    Decompress,         // text
    ReservedId,         // id
    HashMismatch,       // id
    OverlayRefused,     // text
    Write,              // text
    DiskFull,           //
    TooLarge,           // size
    NoFolder,           //
  };

  Kind kind = Kind::NoFolder;
  std::uint32_t dat_file_type = 0;
  std::uint32_t dat_file_id = 0;
  std::uint32_t declared = 0;
  std::uint64_t carried = 0;
  std::uint8_t flag = 0;
  std::uint32_t version = 0;
  primitives::DataId id;
  // WrongDatFile: the slot the message named, and the container the id belongs in.
  Slot slot = Slot::Portal;
  std::optional<Slot> home;
  std::uint64_t size = 0;
  std::string text;

  static DddRefusal unknown_dat_file(std::uint32_t dat_file_type, std::uint32_t dat_file_id);
  static DddRefusal bad_length(std::uint32_t declared, std::uint64_t carried);
  static DddRefusal bad_compressed_flag(std::uint8_t flag);
  static DddRefusal version_too_large(std::uint32_t version);
  static DddRefusal wrong_dat_file(primitives::DataId id, Slot slot, std::optional<Slot> home);
  static DddRefusal reserved_id(primitives::DataId id);
  static DddRefusal hash_mismatch(primitives::DataId id);
  static DddRefusal too_large(std::uint64_t size);
  static DddRefusal with_text(Kind kind, std::string text);
  static DddRefusal of(Kind kind);

  // A full disk is DiskFull; any other failure of writing is Write with the error's text.
  static DddRefusal from_write(const dat::DatError& error);

  std::string message() const;
  friend bool operator==(const DddRefusal&, const DddRefusal&) = default;
};

void write_form(std::string& out, DddRefusal::Kind kind);
void write_form(std::string& out, const DddRefusal& refusal);

namespace outcome {

struct Applied {
  primitives::DataId id;
  Slot slot = Slot::Portal;
  // The bytes the message carried.
  std::uint32_t bytes = 0;
  dat::SaveOutcome saved = dat::SaveOutcome::Added;
  friend bool operator==(const Applied&, const Applied&) = default;
};

// The overlay holds the record at a later iteration.
struct RefusedOlderIteration {
  primitives::DataId id;
  Slot slot = Slot::Portal;
  friend bool operator==(const RefusedOlderIteration&, const RefusedOlderIteration&) = default;
};

// A container's iteration list: the overlay keeps its own.
struct IterationListKept {
  Slot slot = Slot::Portal;
  friend bool operator==(const IterationListKept&, const IterationListKept&) = default;
};

struct Refused {
  DddRefusal refusal;
  friend bool operator==(const Refused&, const Refused&) = default;
};

void write_form(std::string& out, const Applied& value);
void write_form(std::string& out, const RefusedOlderIteration& value);
void write_form(std::string& out, const IterationListKept& value);
void write_form(std::string& out, const Refused& value);

}  // namespace outcome

using DataOutcome = std::variant<outcome::Applied, outcome::RefusedOlderIteration,
                                 outcome::IterationListKept, outcome::Refused>;

void write_form(std::string& out, const DataOutcome& value);

}  // namespace ostrel::data_sets
