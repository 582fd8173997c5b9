#pragma once

// The identity of a base container: a layout digest over its header fields and directory,
// and a records digest over every record's id, size and content, which survives a rebuild
// that moves records around. An overlay's manifest records both when it is made.

#include <ostrel/dat/container.hpp>
#include <ostrel/dat/error.hpp>
#include <ostrel/dat/manifest.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::dat::overlay {

// The layout digest, cached in the container's identity.
Digest fingerprint(const DatFile& container);
// The layout digest, computed afresh.
Digest layout_of(const DatFile& container);
// The records digest, cached once it has been computed.
DatResult<Digest> records_digest(const DatFile& container);

bool is_named_base(const DatFile& container, const Digest& layout,
                   const std::optional<Digest>& records);
// (what the overlay was made against, what the base is now).
std::pair<std::string, std::string> mismatch_names(const DatFile& container, const Digest& layout,
                                                   const std::optional<Digest>& records);
// The iteration numbers the base container lists; empty when they cannot be read.
std::vector<std::uint32_t> base_iterations(const DatFile& container);

Digest record_hash(std::span<const std::uint8_t> bytes);
Digest world_hash(std::span<const std::uint8_t> bytes);
// Two lower-case hex digits per byte.
std::string hex(std::span<const std::uint8_t> bytes);

// Incremental SHA-256.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(std::span<const std::uint8_t> bytes);
  void update_u32(std::uint32_t value);
  Digest finish();

 private:
  void* context_;
};

}  // namespace ostrel::dat::overlay
