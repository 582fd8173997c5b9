#include <ostrel/dat/locate.hpp>
#include <ostrel/dat/shared.hpp>
#include <ostrel/primitives/try.hpp>

#include <map>
#include <mutex>

namespace ostrel::dat::store::shared {

namespace fs = std::filesystem;

namespace {

struct Entry {
  std::shared_ptr<const DatFile> strong;
  std::weak_ptr<const DatFile> weak;
  Stamp stamp;
};

struct Table {
  std::mutex lock;
  std::map<fs::path, Entry> entries;
};

Table& table() {
  // Created on first use and never dropped.
  static auto* instance = new Table;
  return *instance;
}

}  // namespace

fs::path key(const fs::path& path) {
  std::error_code error;
  fs::path canonical = fs::canonical(path, error);
  if (error) {
    return path;
  }
  return canonical;
}

std::optional<Stamp> stamp(const fs::path& path) {
  std::error_code error;
  const auto status = fs::status(path, error);
  if (error || !fs::is_regular_file(status)) {
    return std::nullopt;
  }
  const auto length = fs::file_size(path, error);
  if (error) {
    return std::nullopt;
  }
  Stamp out{length, std::nullopt};
  const auto modified = fs::last_write_time(path, error);
  if (!error) {
    out.modified = modified;
  }
  return out;
}

DatResult<std::shared_ptr<const DatFile>> open(const fs::path& path) {
  const fs::path k = key(path);
  const auto before = stamp(k);
  auto& t = table();
  if (before) {
    const std::lock_guard guard(t.lock);
    if (auto found = t.entries.find(k);
        found != t.entries.end() && found->second.stamp == *before) {
      // lock() takes the reference atomically: a file being dropped elsewhere is not revived.
      if (auto live = found->second.weak.lock()) {
        return live;
      }
    }
  }
  auto opened = OSTREL_TRY(DatFile::open(path));
  auto file = std::make_shared<const DatFile>(std::move(opened));
  if (before) {
    const auto after = stamp(k);
    if (after && *after == *before) {
      Entry entry{locate::is_protected(k) ? file : nullptr, file, *before};
      const std::lock_guard guard(t.lock);
      t.entries.insert_or_assign(k, std::move(entry));
    }
  }
  return file;
}

void forget(const fs::path& path) {
  const fs::path k = key(path);
  auto& t = table();
  Entry dropped;
  {
    const std::lock_guard guard(t.lock);
    if (auto found = t.entries.find(k); found != t.entries.end()) {
      dropped = std::move(found->second);
      t.entries.erase(found);
    }
  }
  // `dropped` releases its references outside the lock.
}

}  // namespace ostrel::dat::store::shared
