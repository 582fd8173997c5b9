#include <ostrel/client-config/files.hpp>
#include <ostrel/object-identity/cache_files.hpp>
#include <ostrel/object-identity/digest.hpp>
#include <ostrel/object-identity/log_targets.hpp>
#include <ostrel/primitives/log.hpp>

#include <algorithm>
#include <span>

namespace ostrel::object_identity {

namespace log = primitives::log;
using log_targets::kObjectIdentity;

std::vector<dat::SharedDat> IdentityFiles::all() const {
  std::vector<dat::SharedDat> files{world_portal, other_portal};
  if (world_cell && other_cell) {
    files.push_back(world_cell);
    files.push_back(other_cell);
  }
  return files;
}

Paced<std::string> fingerprint(dat::SharedDat file, Pace& pace) {
  Blake3 hasher;
  hasher.update(kFingerprintLabel);
  const dat::DiskFileInfo& header = file->header();
  for (const std::uint32_t field :
       {header.magic, header.block_size, header.file_size, header.data_set, header.data_subset,
        header.free_head, header.free_tail, header.free_count, header.btree_root,
        header.master_map_id, header.version_minor}) {
    hasher.update_u32(field);
  }
  const auto iteration = file->header_iteration();
  hasher.update_u32(iteration && file->layer() == nullptr ? *iteration : 0);
  hasher.update_u32(static_cast<std::uint32_t>(header.eng_pack_vnum));
  hasher.update_u32(static_cast<std::uint32_t>(header.game_pack_vnum));
  hasher.update(header.version_major);
  auto entries = file->iter_entries();
  std::uint64_t position = 0;
  while (auto next = entries.next()) {
    co_await Tick::every(pace, position++, kEntriesPerUnit);
    const dat::BtEntry& entry = next->second;
    for (const std::uint32_t field :
         {next->first.value, entry.bits, entry.offset, entry.size, entry.date, entry.iteration}) {
      hasher.update_u32(field);
    }
  }
  co_return hasher.hex();
}

Paced<std::optional<std::string>> content_hash(dat::SharedDat file, Pace& pace) {
  Blake3 hasher;
  const std::uint64_t size = file->header().file_size;
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::min<std::uint64_t>(size, kHashChunk)));
  for (std::uint64_t at = 0; at < size; at += kHashChunk) {
    co_await Tick{pace};
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, kHashChunk));
    const std::span<std::uint8_t> chunk(buffer.data(), take);
    if (!file->read_raw(at, chunk)) {
      co_return std::nullopt;
    }
    hasher.update(chunk);
  }
  co_return hasher.hex();
}

std::string dat_hash_file_name(std::string_view fingerprint) {
  return "dat-" + std::string(fingerprint.substr(0, 32)) + ".hash";
}

namespace {

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The next line of `text` from `at`, without its "\n" or "\r\n"; `at` moves past it.
std::optional<std::string_view> next_line(std::string_view text, std::size_t& at) {
  if (at >= text.size()) {
    return std::nullopt;
  }
  const std::size_t end = text.find('\n', at);
  std::string_view line =
      text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
  at = end == std::string_view::npos ? text.size() : end + 1;
  if (end != std::string_view::npos && line.ends_with('\r')) {
    line.remove_suffix(1);
  }
  return line;
}

// The content hash a dat-hash file holds, as written; none when the file is not one.
std::optional<std::string> remembered_hash(std::string_view text) {
  std::size_t at = 0;
  const auto header = next_line(text, at);
  if (!header || *header != kDatHashHeader) {
    return std::nullopt;
  }
  const auto hash = next_line(text, at);
  if (!hash || hash->size() != 64 || !std::ranges::all_of(*hash, is_hex_digit)) {
    return std::nullopt;
  }
  return std::string(*hash);
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

Paced<std::optional<DatHash>> dat_hash(dat::SharedDat file, std::filesystem::path cache_folder,
                                       Pace& pace) {
  const std::string print = co_await fingerprint(file, pace);
  co_await Tick{pace};
  const std::filesystem::path path = cache_folder / dat_hash_file_name(print);
  if (auto text = client_config::read_to_string(path)) {
    if (auto hash = remembered_hash(*text)) {
      co_return DatHash{std::move(*hash), false};
    }
  }
  auto hash = co_await content_hash(file, pace);
  if (!hash) {
    co_return std::nullopt;
  }
  const std::string text = std::string(kDatHashHeader) + "\n" + *hash + "\n";
  auto kept = client_config::make_dirs(cache_folder);
  if (kept) {
    kept = client_config::write(path, bytes_of(text));
  }
  if (!kept) {
    log::warn(kObjectIdentity, "the dat hash {} was not kept: {}", path.string(),
              kept.error().display());
  }
  co_return DatHash{std::move(*hash), true};
}

Paced<std::optional<CacheName>> cache_name(IdentityFiles files, std::filesystem::path cache_folder,
                                           Pace& pace) {
  CacheName name;
  for (const dat::SharedDat& file : files.all()) {
    auto hash = co_await dat_hash(file, cache_folder, pace);
    if (!hash) {
      co_return std::nullopt;
    }
    if (hash->hashed_whole) {
      ++name.hashed_whole;
    }
    if (!name.file_name.empty()) {
      name.file_name += '-';
    }
    name.file_name += hash->hash.substr(0, 16);
  }
  name.file_name += ".txt";
  co_return name;
}

}  // namespace ostrel::object_identity
