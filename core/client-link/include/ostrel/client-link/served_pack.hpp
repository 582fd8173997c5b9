#pragma once

// The art pack a world serves through its status document. One copy per world is kept under
// "art-packs", named by its digest, and fetched again only when the kept copy does not match
// the offer's size and SHA-256 digest. The pack is outside input: nothing replaces the kept
// copy before the whole body has been checked against the offer, and the file is handed on
// for the art-pack reader to open and check as such.
//
// `obtain` runs on a background thread; the other functions keep no state.

#include <ostrel/client-link/published.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace ostrel::client_link {

struct PackOffer {
  // The world's origin followed by the offered path.
  std::string url;
  // 64 lower-case hexadecimal digits.
  std::string sha256;
  std::uint64_t bytes = 0;
  friend bool operator==(const PackOffer&, const PackOffer&) = default;
};

// A world's served pack as the runtime keeps it.
struct PackState {
  // The fetch is under way or about to start.
  struct Waiting {
    friend bool operator==(const Waiting&, const Waiting&) = default;
  };
  // The world serves no pack that can be fetched.
  struct None {
    friend bool operator==(const None&, const None&) = default;
  };
  struct Obtained {
    std::filesystem::path path;
    std::string sha256;
    friend bool operator==(const Obtained&, const Obtained&) = default;
  };
  struct Refused {
    std::string text;
    friend bool operator==(const Refused&, const Refused&) = default;
  };
  std::variant<Waiting, None, Obtained, Refused> form;
  friend bool operator==(const PackState&, const PackState&) = default;
};

namespace served_pack {

// 512 MiB: the whole body is held in memory and hashed once.
inline constexpr std::uint64_t kMaxBytes = 0x20000000;
inline constexpr std::string_view kFolder = "art-packs";

// The offer the status document makes under "art_pack"; none when anything about it is off.
std::optional<PackOffer> offer(std::string_view status_address, std::string_view status_text);

// The world's pack folder under `base`, named by the world's server folder name (the per-server
// overlay folder's name for its host and port).
std::filesystem::path folder(const std::filesystem::path& base, std::string_view server_folder);

// The kept copy: the digest's first 16 characters and ".dat".
std::filesystem::path kept_file(const std::filesystem::path& folder, const PackOffer& offer);

// The kept copy's path: the kept file when it matches, else the body fetched, checked and
// written in its place; or why not.
std::expected<std::filesystem::path, std::string> obtain(const PackOffer& offer,
                                                         const std::filesystem::path& folder,
                                                         const ByteFetch& fetch);

std::string sha256_hex(std::span<const std::uint8_t> bytes);

}  // namespace served_pack

}  // namespace ostrel::client_link
