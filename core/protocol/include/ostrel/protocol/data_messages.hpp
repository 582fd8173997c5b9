#pragma once

// Data-download messages: the server interrogates the client about its data files, the
// client answers with their iterations (and the fingerprints of the overlay bases it
// patches onto), the server announces revisions, sends records, reports records it cannot
// send and ends the download. The overlay manifest, the bulk-stream offer and its decline
// are this client's own extension (codes without a row in the master opcode table). The
// records only carry the numbers: the data patcher decides, inflates and writes.

#include <ostrel/protocol/archive.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::protocol {

// A 32-byte fingerprint or digest.
using Digest = std::array<std::uint8_t, 32>;

enum class CompressionType : std::uint8_t { None = 0, ZLib = 1 };

// A base container the overlay patches onto, 40 bytes.
struct OverlayBase {
  std::uint32_t dat_file_type = 0;
  std::uint32_t dat_file_id = 0;
  Digest fingerprint{};

  static Result<OverlayBase> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const OverlayBase&) const = default;
};

// The records one data file gets on its way to `iteration`.
struct PatchRevision {
  std::uint32_t dat_file_type = 0;
  std::uint32_t dat_file_id = 0;
  std::uint32_t iteration = 0;
  std::vector<std::uint32_t> ids_to_download;
  std::vector<std::uint32_t> ids_to_purge;

  static Result<PatchRevision> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const PatchRevision&) const = default;
};

// One record of an overlay, 44 bytes.
struct OverlayRecord {
  std::uint32_t id = 0;
  std::uint32_t iteration = 0;
  std::uint32_t size = 0;
  Digest sha256{};

  static Result<OverlayRecord> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const OverlayRecord&) const = default;
};

// A record the overlay removes, 12 bytes.
struct OverlayTombstone {
  std::uint32_t id = 0;
  std::uint32_t mask = 0;
  std::uint32_t iteration = 0;

  static Result<OverlayTombstone> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const OverlayTombstone&) const = default;
};

// One record the client still lacks: its data file, then its id.
struct PendingRecord {
  std::uint32_t dat_file_type = 0;
  std::uint32_t dat_file_id = 0;
  std::uint32_t id = 0;

  static Result<PendingRecord> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const PendingRecord&) const = default;
};

struct DddInterrogation {
  static constexpr std::uint32_t OPCODE = 0xF7E5;
  std::uint32_t servers_region = 0;
  std::uint32_t name_rule_language = 0;
  std::uint32_t product_id = 0;
  std::vector<std::uint32_t> supported_languages;

  static Result<DddInterrogation> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const DddInterrogation&) const = default;
};

struct DddBeginDdd {
  static constexpr std::uint32_t OPCODE = 0xF7E7;
  std::uint32_t data_expected = 0;
  std::vector<PatchRevision> revisions;

  static Result<DddBeginDdd> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const DddBeginDdd&) const = default;
};

struct DddRequestData {
  static constexpr std::uint32_t OPCODE = 0xF7E3;
  std::uint32_t resource_type = 0;
  std::uint32_t resource_id = 0;

  static Result<DddRequestData> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const DddRequestData&) const = default;
};

// The server cannot send one record; its answer, not a failure of the codec.
struct DddError {
  static constexpr std::uint32_t OPCODE = 0xF7E4;
  std::uint32_t resource_type = 0;
  std::uint32_t resource_id = 0;
  std::uint32_t error = 0;

  static Result<DddError> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const DddError&) const = default;
};

struct DddEndDdd {
  static constexpr std::uint32_t OPCODE = 0xF7EA;

  static Result<DddEndDdd> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const DddEndDdd&) const = default;
};

struct DddPatchtimePending {
  static constexpr std::uint32_t OPCODE = 0xF7EB;

  static Result<DddPatchtimePending> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const DddPatchtimePending&) const = default;
};

// The client declines the bulk stream and names the records it still lacks.
struct DddBulkDecline {
  static constexpr std::uint32_t OPCODE = 0xF7EE;
  std::vector<PendingRecord> pending;

  static Result<DddBulkDecline> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const DddBulkDecline&) const = default;
};

// A compact list of iteration numbers without a count of its own: entries are read until
// their running count reaches `iterations`. A non-negative entry is one iteration; a
// negative entry -k followed by a start value stands for k iterations from the start.
struct MostlyConsecutiveIntSet {
  std::int32_t iterations = 0;
  std::vector<std::int32_t> ints;

  static Result<MostlyConsecutiveIntSet> read(Reader& reader);
  // Writes `iterations` and the entries as held, without checking that they agree.
  Result<void> write(Writer& writer) const;

  bool operator==(const MostlyConsecutiveIntSet&) const = default;
};

// The iterations of one data file.
struct TaggedIterationList {
  std::uint32_t dat_file_type = 0;
  std::uint32_t dat_file_id = 0;
  MostlyConsecutiveIntSet iterations;

  static Result<TaggedIterationList> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const TaggedIterationList&) const = default;
};

// One data file of an overlay manifest. On the wire a flags word after base_iterations:
// bit 0x1 is exact_iterations, bit 0x2 announces base_records; the word is not kept.
struct OverlayFileManifest {
  std::uint32_t dat_file_type = 0;
  std::uint32_t dat_file_id = 0;
  std::string base_name;
  Digest base_fingerprint{};
  std::uint32_t base_iterations = 0;
  bool exact_iterations = false;
  std::optional<Digest> base_records;
  std::vector<std::uint32_t> revisions;
  std::vector<OverlayRecord> records;
  std::vector<OverlayTombstone> tombstones;

  static Result<OverlayFileManifest> read(Reader& reader);
  // The flags word is made from exact_iterations and the presence of base_records.
  Result<void> write(Writer& writer) const;

  bool operator==(const OverlayFileManifest&) const = default;
};

// 0xF7E6. flags bit 0x1 announces the overlay bases: with it clear the list is neither
// read nor written, whatever it holds.
struct DddInterrogationResponse {
  static constexpr std::uint32_t OPCODE = 0xF7E6;
  static constexpr std::uint32_t kHasOverlayBases = 0x1;
  std::uint32_t client_language = 0;
  std::vector<TaggedIterationList> iters_with_keys;
  std::vector<TaggedIterationList> iters_without_keys;
  std::uint32_t flags = 0;
  std::vector<OverlayBase> overlay_bases;

  static Result<DddInterrogationResponse> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const DddInterrogationResponse&) const = default;
};

// 0xF7E2: one record of a data file. `data` is every byte after data_size as it came; its
// length is NOT checked against data_size here, and data_size is the server's word. Code
// that inflates or allocates from data_size must bound it itself.
struct DddData {
  static constexpr std::uint32_t OPCODE = 0xF7E2;
  std::uint32_t dat_file_type = 0;
  std::uint32_t dat_file_id = 0;
  std::uint32_t resource_type = 0;
  std::uint32_t resource_id = 0;
  std::uint32_t iteration = 0;
  // A CompressionType, kept as the byte received.
  std::uint8_t compressed = 0;
  // Follows the byte unaligned.
  std::uint32_t version = 0;
  std::uint32_t data_size = 0;
  Bytes data;

  static Result<DddData> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const DddData&) const = default;
};

// 0xF7EC: what the overlay of each data file holds.
struct DddOverlayManifest {
  static constexpr std::uint32_t OPCODE = 0xF7EC;
  std::string world_key;
  std::uint32_t total_bytes = 0;
  std::vector<OverlayFileManifest> files;

  static Result<DddOverlayManifest> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const DddOverlayManifest&) const = default;
};

// 0xF7ED: an offer of the bulk patch stream on a TCP port. The token is the stream's
// credential: the text form shows "<16 bytes>" in its place, so logs and plugins never
// see it; the wire form carries it unchanged.
struct DddBulkOffer {
  static constexpr std::uint32_t OPCODE = 0xF7ED;
  std::uint32_t port = 0;
  std::array<std::uint8_t, 16> token{};
  std::uint32_t records = 0;
  std::uint64_t bytes = 0;

  static Result<DddBulkOffer> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const DddBulkOffer&) const = default;
};

void write_form(std::string& out, const OverlayBase& value);
void write_form(std::string& out, const PatchRevision& value);
void write_form(std::string& out, const OverlayRecord& value);
void write_form(std::string& out, const OverlayTombstone& value);
void write_form(std::string& out, const PendingRecord& value);
void write_form(std::string& out, const DddInterrogation& value);
void write_form(std::string& out, const DddBeginDdd& value);
void write_form(std::string& out, const DddRequestData& value);
void write_form(std::string& out, const DddError& value);
void write_form(std::string& out, const DddEndDdd& value);
void write_form(std::string& out, const DddPatchtimePending& value);
void write_form(std::string& out, const DddBulkDecline& value);
void write_form(std::string& out, const MostlyConsecutiveIntSet& value);
void write_form(std::string& out, const TaggedIterationList& value);
void write_form(std::string& out, const OverlayFileManifest& value);
void write_form(std::string& out, const DddInterrogationResponse& value);
void write_form(std::string& out, const DddData& value);
void write_form(std::string& out, const DddOverlayManifest& value);
void write_form(std::string& out, const DddBulkOffer& value);

}  // namespace ostrel::protocol
