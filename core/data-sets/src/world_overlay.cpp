#include <ostrel/data-sets/world_overlay.hpp>

#include <ostrel/client-contract/preferences_file.hpp>
#include <ostrel/dat/digest.hpp>
#include <ostrel/dat/shared.hpp>
#include <ostrel/data-sets/log_targets.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/utf8.hpp>

#include <fmt/format.h>

#include "paths.hpp"

#include <algorithm>
#include <array>
#include <span>

namespace ostrel::data_sets {

namespace fs = std::filesystem;
namespace log = primitives::log;
using log_targets::kWorldOverlay;

namespace {

bool ascii_letter_or_digit(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Each character of the text (a byte that is no UTF-8 counts as one) kept when `keep` says
// so and turned into "_" otherwise, up to `limit` characters.
template <class Keep>
std::string cleaned(std::string_view text, std::size_t limit, Keep keep) {
  std::string out;
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size() && count < limit; ++count) {
    const primitives::utf8::Decoded decoded = primitives::utf8::decode_at(text, at);
    if (decoded.code && keep(*decoded.code)) {
      out.push_back(static_cast<char>(*decoded.code));
    } else {
      out.push_back('_');
    }
    at += decoded.length;
  }
  return out;
}

char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

bool same_upper(std::string_view text, std::string_view upper) {
  return text.size() == upper.size() &&
         std::equal(text.begin(), text.end(), upper.begin(),
                    [](char a, char b) { return ascii_upper(a) == b; });
}

// The names the platforms reserve for devices: CON, PRN, AUX, NUL, and COM or LPT with one
// digit, in any case.
bool reserved_device_name(std::string_view name) {
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
    if (same_upper(name, device)) {
      return true;
    }
  }
  if (name.size() == 4 &&
      (same_upper(name.substr(0, 3), "COM") || same_upper(name.substr(0, 3), "LPT"))) {
    return name[3] >= '0' && name[3] <= '9';
  }
  return false;
}

bool connects(const client_config::Config& config) {
  return config.connect && !config.host.empty();
}

std::string text_of(std::span<const std::uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Throws away every container of the folder: the first slot made against another base
// names the file in the warning.
void throw_away(const dat::OverlayDir& dir, Slot first_other) {
  log::warn(kWorldOverlay,
            "the world's overlay in {} was made against another {} than the one in use; it is "
            "thrown away and the world patches these files afresh",
            dir.dir().string(), base_name_of(first_other));
  for (Slot slot : kSlots) {
    if (!dir.holds(slot)) {
      continue;
    }
    if (auto removed = dir.remove(slot); !removed) {
      log::warn(kWorldOverlay, "{} could not be removed: {}", dir.container(slot).string(),
                removed.error().message());
    }
  }
}

}  // namespace

namespace world_overlay {

std::string address_key(const client_config::Config& config) {
  return fmt::format("{}:{}", config.host, config.port);
}

std::string folder_name(std::string_view host, std::int32_t port) {
  std::string name = cleaned(host, host.size(), [](char32_t c) {
    return ascii_letter_or_digit(c) || c == '-' || c == '.';
  });
  return fmt::format("{}-{}", name, port);
}

std::string world_folder_name(std::string_view world_key) {
  std::string name = cleaned(world_key, kWorldFolderChars,
                             [](char32_t c) { return ascii_letter_or_digit(c) || c == '-'; });
  if (!world_key.empty() && name == world_key && !reserved_device_name(name)) {
    return name;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(world_key.data());
  const dat::Digest digest = dat::overlay::world_hash(std::span(bytes, world_key.size()));
  return fmt::format("{}-{}", name, dat::overlay::hex(std::span(digest).first(4)));
}

std::optional<fs::path> address_folder(const client_config::Config& config) {
  if (config.overlay_dat_dir || !connects(config)) {
    return std::nullopt;
  }
  auto cache = client_config::cache_dir();
  if (!cache) {
    return std::nullopt;
  }
  return *cache / "overlays" / folder_name(config.host, config.port);
}

std::optional<std::string> last_world(const fs::path& root) {
  auto bytes = client_config::read(root / kWorldFile);
  if (!bytes) {
    return std::nullopt;
  }
  std::string line = text_of(*bytes);
  if (const auto end = line.find('\n'); end != std::string::npos) {
    line.resize(end);
  }
  while (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  if (line.empty()) {
    return std::nullopt;
  }
  return line;
}

client_config::FileResult<void> remember_world(const fs::path& root, std::string_view world_key) {
  if (last_world(root) == world_key) {
    return {};
  }
  if (auto made = client_config::make_dirs(root); !made) {
    return made;
  }
  const std::string line = fmt::format("{}\n", world_key);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
  return client_config::write(root / kWorldFile, std::span(bytes, line.size()));
}

std::optional<std::string> adopt_single_world(const fs::path& root) {
  auto dir = dat::OverlayDir::at(root);
  if (!dir) {
    return std::nullopt;
  }
  const std::vector<fs::path> containers = dir->containers();
  if (containers.empty()) {
    return std::nullopt;
  }
  auto key = dir->world_key();
  if (!key) {
    return std::nullopt;
  }
  const fs::path world = root / world_folder_name(*key);
  if (auto made = client_config::make_dirs(world); !made) {
    log::warn(kWorldOverlay, "{} could not be made: {}", world.string(), made.error().display());
    return std::nullopt;
  }
  for (const fs::path& container : containers) {
    const fs::path moved = world / container.filename();
    std::error_code error;
    if (fs::exists(moved, error)) {
      log::warn(kWorldOverlay, "{} is left where it is: {} already holds one", container.string(),
                world.string());
      continue;
    }
    dat::store::shared::forget(container);
    fs::rename(container, moved, error);
    if (error) {
      log::warn(kWorldOverlay, "{} could not be moved: {}", container.string(), error.message());
      continue;
    }
    log::info(kWorldOverlay, "the world's overlay {} is now {}", container.string(),
              moved.string());
  }
  if (!last_world(root)) {
    if (auto noted = remember_world(root, *key); !noted) {
      log::warn(kWorldOverlay, "{} could not be noted: {}", root.string(), noted.error().display());
    }
  }
  return key;
}

std::optional<fs::path> overlay_dir(const client_config::Config& config) {
  if (config.overlay_dat_dir) {
    return *config.overlay_dat_dir;
  }
  auto root = address_folder(config);
  if (!root) {
    return std::nullopt;
  }
  adopt_single_world(*root);
  const std::string world = last_world(*root).value_or(address_key(config));
  return *root / world_folder_name(world);
}

std::optional<dat::OverlayDir> folder(const client_config::Config& config) {
  auto path = overlay_dir(config);
  if (!path) {
    return std::nullopt;
  }
  auto dir = dat::OverlayDir::at(*path);
  if (!dir) {
    log::warn(kWorldOverlay, "no world overlay is kept: {}", dir.error().message());
    return std::nullopt;
  }
  return std::move(*dir);
}

Keeper keeper_of(const client_config::Config& config) {
  return config.overlay_dat_dir ? Keeper::Player : Keeper::Client;
}

std::optional<std::string> start_world(const client_config::Config& config) {
  auto dir = folder(config);
  if (!dir) {
    return std::nullopt;
  }
  return dir->world_key();
}

std::optional<std::string> laid_world(const dat::RetailDatStore& store) {
  return store.overlay_world();
}

std::set<std::string> blocklist(const client_config::Config& config) {
  const fs::path parent = config.prefs_path.parent_path();
  const fs::path path = parent.empty() ? fs::path(kBlocklistFile) : parent / kBlocklistFile;
  auto text = client_config::read_to_string(path);
  if (!text) {
    return {};
  }
  return client_contract::overlay_blocklist::parse(*text);
}

BaseCheck discard_other_bases(const dat::OverlayDir& dir, const BaseFiles& bases, Keeper keeper) {
  for (Slot slot : kSlots) {
    const auto& base = base_for(bases, slot);
    if (!base || dir.made_against(slot, base->file) != false) {
      continue;
    }
    if (keeper == Keeper::Player) {
      log::warn(kWorldOverlay,
                "the world's overlay in {} was made against another {} than the one in use; "
                "the folder is the player's own, so nothing of it is removed or read",
                dir.dir().string(), base_name_of(slot));
      return BaseCheck::Refused;
    }
    throw_away(dir, slot);
    return BaseCheck::ThrownAway;
  }
  return BaseCheck::Matches;
}

LaidStore lay_folder(dat::RetailDatStore store, const std::optional<dat::OverlayDir>& dir,
                     const std::set<std::string>& blocklist, Keeper keeper) {
  if (!dir || dir->containers().empty()) {
    return {std::move(store), std::nullopt};
  }
  const std::string where = dir->dir().string();
  auto key = dir->world_key();
  if (!key) {
    log::warn(kWorldOverlay, "the overlay in {} names no world it belongs to; it is not read",
              where);
    return {std::move(store), Refusal::of(Refusal::Kind::Unreadable)};
  }
  if (blocklist.contains(*key)) {
    log::warn(kWorldOverlay,
              "the overlay in {} belongs to the world {}, which is on the overlay blocklist; it "
              "is not read",
              where, primitives::to_form(*key));
    return {std::move(store), Refusal::blocked(*key)};
  }
  BaseFiles bases = base_files_of(store);
  // A classic set keeps its language records in the portal file: that slot is the portal's.
  auto& local = bases[static_cast<std::size_t>(Slot::Local)];
  const auto& portal = base_for(bases, Slot::Portal);
  if (local && portal && paths::same(local->file.path(), portal->file.path())) {
    local.reset();
  }
  switch (discard_other_bases(*dir, bases, keeper)) {
    case BaseCheck::ThrownAway:
      return {std::move(store), std::nullopt};
    case BaseCheck::Refused:
      return {std::move(store), Refusal::of(Refusal::Kind::OtherFiles)};
    case BaseCheck::Matches:
      break;
  }
  dat::RetailDatStore copy = store;
  auto laid = std::move(copy).with_overlay(*dir, *key);
  if (!laid) {
    log::warn(kWorldOverlay, "the world's overlay is refused and not read: {}",
              laid.error().message());
    return {std::move(store), Refusal::from_error(laid.error())};
  }
  log::info(kWorldOverlay, "the world's overlay for {} is read from {}", primitives::to_form(*key),
            where);
  return {std::move(*laid), std::nullopt};
}

LaidStore lay_over_noting(dat::RetailDatStore store, const client_config::Config& config) {
  return lay_folder(std::move(store), folder(config), blocklist(config), keeper_of(config));
}

}  // namespace world_overlay

}  // namespace ostrel::data_sets
