#include <ostrel/client-config/files.hpp>
#include <ostrel/client-link/served_pack.hpp>
#include <ostrel/dat/digest.hpp>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <system_error>

namespace ostrel::client_link::served_pack {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kDigestChars = 64;
constexpr std::size_t kKeptNameChars = 16;

bool lower_hex_digest(std::string_view text) {
  return text.size() == kDigestChars &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The kept file when it can be read and matches the offer.
bool kept_matches(const fs::path& path, const PackOffer& offer) {
  std::error_code error;
  // The size first, so that a kept file of another size is not read at all.
  if (fs::file_size(path, error) != offer.bytes || error) {
    return false;
  }
  const auto bytes = client_config::read(path);
  return bytes && bytes->size() == offer.bytes && sha256_hex(*bytes) == offer.sha256;
}

}  // namespace

std::optional<PackOffer> offer(std::string_view status_address, std::string_view status_text) {
  const auto own = published::origin(status_address);
  if (!own) {
    return std::nullopt;
  }
  const auto json = nlohmann::json::parse(status_text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    return std::nullopt;
  }
  const auto pack = json.find("art_pack");
  if (pack == json.end() || !pack->is_object()) {
    return std::nullopt;
  }
  const auto path = pack->find("path");
  const auto sha256 = pack->find("sha256");
  const auto bytes = pack->find("bytes");
  if (path == pack->end() || !path->is_string() || sha256 == pack->end() || !sha256->is_string() ||
      bytes == pack->end() || !bytes->is_number_unsigned()) {
    return std::nullopt;
  }
  const auto& path_text = path->get_ref<const std::string&>();
  const auto& digest = sha256->get_ref<const std::string&>();
  if (!published::is_own_path(path_text) || !lower_hex_digest(digest)) {
    return std::nullopt;
  }
  return PackOffer{*own + path_text, digest, bytes->get<std::uint64_t>()};
}

fs::path folder(const fs::path& base, std::string_view server_folder) {
  return base / kFolder / fs::path(std::string(server_folder));
}

fs::path kept_file(const fs::path& folder, const PackOffer& offer) {
  return folder / (offer.sha256.substr(0, kKeptNameChars) + ".dat");
}

std::expected<fs::path, std::string> obtain(const PackOffer& offer, const fs::path& folder,
                                            const ByteFetch& fetch) {
  if (offer.bytes > kMaxBytes) {
    return std::unexpected(fmt::format("it is {} MB, and a world's art pack may be at most {} MB",
                                       offer.bytes >> 20, kMaxBytes >> 20));
  }
  const fs::path kept = kept_file(folder, offer);
  if (kept_matches(kept, offer)) {
    return kept;
  }
  auto body = fetch(offer.url, offer.bytes);
  if (!body) {
    return std::unexpected(std::move(body.error()));
  }
  if (body->size() != offer.bytes) {
    return std::unexpected(fmt::format("{} sent {} bytes, and the world's status named {}",
                                       offer.url, body->size(), offer.bytes));
  }
  if (sha256_hex(*body) != offer.sha256) {
    return std::unexpected(
        fmt::format("what {} sent is not the pack the world's status named", offer.url));
  }
  if (auto made = client_config::make_dirs(folder); !made) {
    return std::unexpected(fmt::format("{}: {}", folder.string(), made.error().display()));
  }
  // The disk writer puts the body in a temporary file of its own beside the kept one and
  // renames it into place, so two downloads for one world never write the same file.
  if (auto written = client_config::disk_write(kept, *body); !written) {
    return std::unexpected(fmt::format("{}: {}", kept.string(), written.error().display()));
  }
  // Older packs go; a file that will not go is left to the next download.
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const fs::path& path = entry->path();
    std::error_code kind_error;
    if (path.extension() == ".dat" && path.filename() != kept.filename() &&
        entry->is_regular_file(kind_error)) {
      std::error_code removed;
      fs::remove(path, removed);
    }
  }
  return kept;
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  dat::overlay::Sha256 digest;
  digest.update(bytes);
  return dat::overlay::hex(digest.finish());
}

}  // namespace ostrel::client_link::served_pack
