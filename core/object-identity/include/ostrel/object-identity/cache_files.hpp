#pragma once

// The cache of worked-out indexes. An index depends only on the exact contents of the
// containers it was worked out from, so its file is named from those contents: each
// container's content hash (BLAKE3 of its bytes), remembered beside the cheap fingerprint
// of its header and directory in a small dat-hash file, so that an unchanged set hashes
// nothing whole. This BLAKE3 fingerprint is the cache's own; the data store's SHA-256
// identity digests are another thing.

#include <ostrel/dat/store.hpp>
#include <ostrel/object-identity/pace.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::object_identity {

inline constexpr std::string_view kFingerprintLabel = "velmir dat fingerprint 1";
inline constexpr std::string_view kDatHashHeader = "velmir dat hash 1";
// Bytes hashed per unit of work.
inline constexpr std::size_t kHashChunk = 262'144;
// Directory entries per unit of work.
inline constexpr std::uint64_t kEntriesPerUnit = 4'096;

// The containers whose contents name the cache, in their fixed order: the world's portal
// container without its layers, the other era's portal container and, when the other
// era's cell container takes part, the world's cell container without its layers and the
// other era's.
struct IdentityFiles {
  dat::SharedDat world_portal;
  dat::SharedDat other_portal;
  dat::SharedDat world_cell;  // with `other_cell`, or neither
  dat::SharedDat other_cell;

  // Two or four containers, in order.
  std::vector<dat::SharedDat> all() const;
};

// 64 lower-case hexadecimal digits over the label, the header fields and every directory
// entry.
Paced<std::string> fingerprint(dat::SharedDat file, Pace& pace);

// 64 lower-case hexadecimal digits of the first file_size bytes; none when they do not read.
Paced<std::optional<std::string>> content_hash(dat::SharedDat file, Pace& pace);

struct DatHash {
  std::string hash;
  bool hashed_whole = false;
};

// "dat-" + the first 32 digits of the fingerprint + ".hash".
std::string dat_hash_file_name(std::string_view fingerprint);

// The content hash as the dat-hash file remembers it under the container's fingerprint,
// else worked out and written there.
Paced<std::optional<DatHash>> dat_hash(dat::SharedDat file, std::filesystem::path cache_folder,
                                       Pace& pace);

struct CacheName {
  std::string file_name;
  std::uint64_t hashed_whole = 0;
};

// The index file's name: the first 16 characters of every identity file's content hash
// joined by "-", with ".txt". None when a content hash cannot be had.
Paced<std::optional<CacheName>> cache_name(IdentityFiles files, std::filesystem::path cache_folder,
                                           Pace& pace);

}  // namespace ostrel::object_identity
