#include <ostrel/engine/log_targets.hpp>
#include <ostrel/engine/render/pipeline_cache.hpp>

#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/utf8.hpp>

#include <fmt/format.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <mutex>

namespace ostrel::engine::pipeline_cache {

namespace log = primitives::log;

namespace {

constexpr std::size_t kCleanLength = 48;

struct Stored {
  std::mutex mutex;
  std::optional<Setting> setting;
};

Stored& stored() {
  static Stored instance;
  return instance;
}

// One save at a time in the whole process: every save of a file goes through the one ".part"
// name beside it.
std::mutex& save_lock() {
  static std::mutex instance;
  return instance;
}

// The whole file, or nothing when it cannot be read (a missing file on a first run included).
std::optional<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) {
    return std::nullopt;
  }
  return bytes;
}

// What the system said of the last failed stream operation, an I/O error when it said nothing.
std::error_code last_error() {
  const int code = errno;
  return code != 0 ? std::error_code(code, std::generic_category())
                   : std::make_error_code(std::errc::io_error);
}

// A new cache under a validation error scope: the cache, or the text of what the scope caught.
std::expected<gpu::PipelineCache, std::string> scoped_cache(const gpu::Device& device,
                                                            std::span<const std::uint8_t> data) {
  device.push_error_scope(gpu::ErrorFilter::Validation);
  auto cache = device.create_pipeline_cache({"pipelines", data, true});
  auto caught = device.pop_error_scope();
  if (caught && caught->has_value()) {
    return std::unexpected((*caught)->detail);
  }
  if (!caught) {
    return std::unexpected(caught.error().detail);
  }
  if (!cache) {
    return std::unexpected(cache.error().detail);
  }
  return *std::move(cache);
}

}  // namespace

void set_dir(std::filesystem::path folder, std::string build_key) {
  Stored& s = stored();
  std::lock_guard lock(s.mutex);
  if (!s.setting) {
    s.setting = Setting{std::move(folder), std::move(build_key)};
  }
}

std::optional<Setting> setting() {
  Stored& s = stored();
  std::lock_guard lock(s.mutex);
  return s.setting;
}

std::string describe(const Start& start) {
  struct Describe {
    std::string operator()(const NoCache&) const { return "no pipeline cache"; }
    std::string operator()(const Empty&) const { return "an empty pipeline cache"; }
    std::string operator()(const Read& read) const {
      return fmt::format("the pipeline cache read from {}", read.path.string());
    }
    std::string operator()(const Refused& refused) const {
      return fmt::format("the pipeline cache file {} refused ({}); an empty cache instead",
                         refused.path.string(), refused.reason);
    }
  };
  return std::visit(Describe{}, start);
}

std::uint64_t fnv1a_64(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = kFnvBasis;
  for (const std::uint8_t byte : bytes) {
    hash ^= byte;
    hash *= kFnvPrime;
  }
  return hash;
}

std::vector<std::uint8_t> seal(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> file(kHeaderSize + data.size());
  std::copy(kMagic.begin(), kMagic.end(), file.begin());
  primitives::le::put_u64(file.data() + 8, data.size());
  primitives::le::put_u64(file.data() + 16, fnv1a_64(data));
  std::copy(data.begin(), data.end(), file.begin() + kHeaderSize);
  return file;
}

std::optional<std::span<const std::uint8_t>> unseal(std::span<const std::uint8_t> file) {
  if (file.size() < kHeaderSize ||
      !std::equal(kMagic.begin(), kMagic.end(), file.begin(),
                  [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
    return std::nullopt;
  }
  const std::span<const std::uint8_t> data = file.subspan(kHeaderSize);
  if (primitives::le::u64(file, 8) != data.size() ||
      primitives::le::u64(file, 16) != fnv1a_64(data)) {
    return std::nullopt;
  }
  return data;
}

std::string clean(std::string_view text) {
  std::string out;
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size() && characters < kCleanLength; ++characters) {
    const primitives::utf8::Decoded decoded = primitives::utf8::decode_at(text, at);
    const char c = text[at];
    const bool stays =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
    out += stays ? c : '_';
    at += decoded.length;
  }
  return out.empty() ? std::string("_") : out;
}

std::optional<std::filesystem::path> file_for(const std::filesystem::path& folder,
                                              std::string_view build_key,
                                              const gpu::AdapterInfo& info) {
  if (info.backend != gpu::Backend::Vulkan) {
    return std::nullopt;
  }
  const std::string driver = clean(fmt::format("{} {}", info.driver, info.driver_info));
  return folder / fmt::format("pipelines-vulkan-{:04x}-{:04x}-{}-{}.bin", info.vendor, info.device,
                              driver, clean(build_key));
}

Made make(const gpu::Adapter& adapter, const gpu::Device& device) {
  if (!gpu::any(device.features(), gpu::Feature::PipelineCache)) {
    return {{}, std::nullopt, NoCache{}};
  }
  std::optional<std::filesystem::path> file;
  if (const auto stored_setting = setting()) {
    file = file_for(stored_setting->folder, stored_setting->build_key, adapter.info());
  }
  std::optional<std::vector<std::uint8_t>> bytes;
  std::span<const std::uint8_t> data;
  bool refused = false;
  if (file) {
    bytes = read_file(*file);
    if (bytes) {
      if (const auto whole = unseal(*bytes)) {
        data = *whole;
      } else {
        refused = true;
      }
    }
  }
  const bool given = bytes && !refused;

  auto cache = scoped_cache(device, data);
  if (cache) {
    Start start = Empty{};
    if (given) {
      start = Read{*file};
    } else if (refused) {
      start = Refused{*file, std::string(kNotWhole)};
    }
    return {*std::move(cache), file, std::move(start)};
  }
  const std::string kept = std::move(cache).error();
  auto again = scoped_cache(device, {});
  if (!again) {
    log::warn(log_targets::kRender, "the device made no pipeline cache: {}; then: {}", kept,
              again.error());
    return {{}, std::nullopt, NoCache{}};
  }
  if (file) {
    return {*std::move(again), file, Refused{*file, kept}};
  }
  return {*std::move(again), std::nullopt, Empty{}};
}

std::expected<std::uint64_t, std::error_code> write_sealed(std::span<const std::uint8_t> data,
                                                           const std::filesystem::path& path) {
  if (data.empty()) {
    return 0;
  }
  std::lock_guard lock(save_lock());
  const std::vector<std::uint8_t> sealed = seal(data);
  std::error_code error;
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
      return std::unexpected(error);
    }
  }
  std::filesystem::path part = path;
  part.replace_extension(".part");
  {
    errno = 0;
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) {
      return std::unexpected(last_error());
    }
    out.write(reinterpret_cast<const char*>(sealed.data()),
              static_cast<std::streamsize>(sealed.size()));
    out.close();
    if (!out) {
      return std::unexpected(last_error());
    }
  }
  std::filesystem::rename(part, path, error);
  if (error) {
    return std::unexpected(error);
  }
  return sealed.size();
}

std::expected<std::uint64_t, std::error_code> save(const gpu::PipelineCache& cache,
                                                   const std::filesystem::path& path) {
  auto data = cache.data();
  if (!data) {
    log::warn(log_targets::kRender, "the pipeline cache gave no data: {}", data.error().detail);
    return std::unexpected(std::make_error_code(std::errc::io_error));
  }
  return write_sealed(*data, path);
}

}  // namespace ostrel::engine::pipeline_cache
