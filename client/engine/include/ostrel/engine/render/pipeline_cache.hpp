#pragma once

// The pipeline cache file: where the device's compiled pipelines are kept between runs, in a
// sealed file that a damaged copy can never poison. The file holds a 24-byte little-endian
// header (the magic "STRLPC01", the data length as u64, the FNV-1a-64 digest of the data) and
// then the device's cache data. Its name carries the adapter, the driver and the build, so a
// file of another build, driver or adapter is never read and never replaced; a name is built
// only for the Vulkan back end (none on Metal, whatever runs under it).
//
// Threads: `set_dir` runs once at start-up, before any device is opened; what it stored is
// safe to read from any thread afterwards. Saves of the whole process are serialised, so the
// saves after construction and at the renderer's drop never interleave their writes.

#include <ostrel/gpu/device.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

namespace ostrel::engine::pipeline_cache {

inline constexpr std::string_view kMagic = "STRLPC01";
inline constexpr std::size_t kHeaderSize = 24;
inline constexpr std::uint64_t kFnvBasis = 0xcbf29ce484222325;
inline constexpr std::uint64_t kFnvPrime = 0x100000001b3;
// The reason given for a file that fails the checks of `unseal`.
inline constexpr std::string_view kNotWhole = "the file is not whole";

// The folder and the build key ("<version> <commit>") for the rest of the process.
struct Setting {
  std::filesystem::path folder;
  std::string build_key;
};

// Stores the folder and the build key unless they were stored already: the first call wins.
void set_dir(std::filesystem::path folder, std::string build_key);
// What `set_dir` stored, if it ran.
std::optional<Setting> setting();

// How the pipeline cache began.
struct NoCache {
  friend bool operator==(const NoCache&, const NoCache&) = default;
};
struct Empty {
  friend bool operator==(const Empty&, const Empty&) = default;
};
struct Read {
  std::filesystem::path path;
  friend bool operator==(const Read&, const Read&) = default;
};
struct Refused {
  std::filesystem::path path;
  std::string reason;
  friend bool operator==(const Refused&, const Refused&) = default;
};
using Start = std::variant<NoCache, Empty, Read, Refused>;

// "no pipeline cache", "an empty pipeline cache", "the pipeline cache read from {path}", "the
// pipeline cache file {path} refused ({reason}); an empty cache instead", for the log.
std::string describe(const Start& start);

std::uint64_t fnv1a_64(std::span<const std::uint8_t> bytes);

// The header, then the data.
std::vector<std::uint8_t> seal(std::span<const std::uint8_t> data);

// The data of a whole file: at least 24 bytes, the magic, a length field equal to the file's
// length less 24 and a digest of the data equal to the digest field. Nothing otherwise.
std::optional<std::span<const std::uint8_t>> unseal(std::span<const std::uint8_t> file);

// ASCII letters, digits and "." stay; every other character (a whole UTF-8 sequence, or one
// byte that starts none) becomes "_"; cut to 48 characters; "_" when nothing is left.
std::string clean(std::string_view text);

// "pipelines-vulkan-{vendor:04x}-{device:04x}-{clean(driver + " " + driver info)}-{clean(key)}.bin"
// in the folder for the Vulkan back end; nothing for any other.
std::optional<std::filesystem::path> file_for(const std::filesystem::path& folder,
                                              std::string_view build_key,
                                              const gpu::AdapterInfo& info);

struct Made {
  // The device's cache and the file it is saved to (kept also when the file was refused, so
  // that the next save replaces it); no cache when the device has none.
  gpu::PipelineCache cache;
  std::optional<std::filesystem::path> file;
  Start start;
};

// The device's pipeline cache, from the file when it is whole and the device takes its data.
// Never fails: a missing, damaged or refused file leaves an empty cache, and a device that
// makes none leaves none.
Made make(const gpu::Adapter& adapter, const gpu::Device& device);

// Writes the data sealed to "<path stem>.part", then moves it over `path`, making the folders on
// the way. The bytes written (data + 24); 0, and no file touched, for no data. A failed step
// leaves any cache file that was there unchanged. One write at a time in the whole process.
std::expected<std::uint64_t, std::error_code> write_sealed(std::span<const std::uint8_t> data,
                                                           const std::filesystem::path& path);

// The cache's data written to its file as `write_sealed` writes it.
std::expected<std::uint64_t, std::error_code> save(const gpu::PipelineCache& cache,
                                                   const std::filesystem::path& path);

}  // namespace ostrel::engine::pipeline_cache
