#pragma once

// A minimal data-file set of the end of retail: the portal, cell and local-language
// containers in the modern layout, each with the iteration number of that release and no
// other records, written into a folder with the raw container builder the data tests use.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace ostrel::client_link::testing {

inline constexpr std::uint32_t kEndOfRetailPortal = 2072;
inline constexpr std::uint32_t kEndOfRetailCell = 982;
inline constexpr std::uint32_t kEndOfRetailLocal = 994;

// Creates the folder when it is missing; existing containers of the set are replaced.
std::expected<void, std::string> write_end_of_retail_set(const std::filesystem::path& folder);

}  // namespace ostrel::client_link::testing
