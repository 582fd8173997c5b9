#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostrel/client-config/files.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/try.hpp>
#include <ostrel/primitives/utf8.hpp>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace ostrel::client_config {

namespace fs = std::filesystem;

namespace {

// The counter of temporary names, shared by every thread of the process.
std::atomic<std::uint32_t> temporary_counter{0};

// How many temporary names one write tries before it gives up on finding a free one.
constexpr std::uint32_t kTemporaryAttempts = 1000;
constexpr int kMaxLinks = 40;

thread_local std::optional<FileHost> thread_host;

ConfigError system_error(int number) {
  return ConfigError::file(std::error_code(number, std::generic_category()));
}

ConfigError own_error(std::errc kind, std::string message) {
  return ConfigError::file(std::make_error_code(kind), std::move(message));
}

FileResult<std::vector<std::uint8_t>> disk_read(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(system_error(errno));
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  while (true) {
    const auto got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      const int number = errno;
      ::close(fd);
      return std::unexpected(system_error(number));
    }
    if (got == 0) {
      break;
    }
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  ::close(fd);
  return bytes;
}

FileResult<std::vector<fs::path>> disk_list_files(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) {
    return std::unexpected(ConfigError::file(error));
  }
  std::vector<fs::path> files;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) {
      return std::unexpected(ConfigError::file(error));
    }
    std::error_code status_error;
    if (fs::is_regular_file(it->path(), status_error)) {
      files.push_back(it->path());
    }
  }
  if (error) {
    return std::unexpected(ConfigError::file(error));
  }
  return files;
}

bool disk_exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error) && !error;
}

bool disk_is_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && !error;
}

FileResult<void> disk_remove_file(const fs::path& path) {
  if (::unlink(path.c_str()) != 0) {
    return std::unexpected(system_error(errno));
  }
  return {};
}

FileResult<bool> disk_remove_empty_dir(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) {
    return std::unexpected(ConfigError::file(error));
  }
  if (it != fs::directory_iterator()) {
    return false;
  }
  if (::rmdir(folder.c_str()) != 0) {
    return std::unexpected(system_error(errno));
  }
  return true;
}

FileResult<bool> disk_is_read_only(const fs::path& path) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) {
    return std::unexpected(system_error(errno));
  }
  return (info.st_mode & 0222) == 0;
}

FileResult<void> disk_make_dirs(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    return std::unexpected(ConfigError::file(error));
  }
  return {};
}

// Writes every byte; false with errno set on failure.
bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

std::optional<fs::path> absolute_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] == '\0') {
    return std::nullopt;
  }
  fs::path path(value);
  if (!path.is_absolute()) {
    return std::nullopt;
  }
  return path;
}

}  // namespace

FileResult<void> disk_write(const fs::path& path, std::span<const std::uint8_t> bytes) {
  // 1. Through the links to the file they name.
  fs::path target = path;
  for (int followed = 0;; ++followed) {
    struct stat link{};
    if (::lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
      break;
    }
    if (followed == kMaxLinks) {
      return std::unexpected(
          own_error(std::errc::too_many_symbolic_link_levels, "too many levels of symbolic links"));
    }
    std::error_code error;
    const auto next = fs::read_symlink(target, error);
    if (error) {
      return std::unexpected(ConfigError::file(error));
    }
    target = next.is_relative() && target.has_parent_path() ? target.parent_path() / next : next;
  }

  // 2. The target's permissions, when it exists.
  std::optional<mode_t> kept_mode;
  struct stat info{};
  if (::stat(target.c_str(), &info) == 0) {
    if ((info.st_mode & 0222) == 0) {
      return std::unexpected(own_error(std::errc::permission_denied, "the file is read-only"));
    }
    kept_mode = info.st_mode & 07777;
  } else if (errno != ENOENT) {
    return std::unexpected(system_error(errno));
  }

  // 3. A file's path.
  const auto name = target.filename();
  if (name.empty() || name == "." || name == "..") {
    return std::unexpected(own_error(std::errc::invalid_argument, "not a file's path"));
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

  // 4 and 5. A temporary file of its own beside the target, made anew: a name already taken
  // (by a file or a link) is passed over for the next counter value.
  fs::path temporary;
  int fd = -1;
  for (std::uint32_t attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    const auto n = temporary_counter.fetch_add(1, std::memory_order_relaxed);
    // Appended in place: a literal followed by "+" makes g++ 12 at -O3 see an overlapping
    // copy in the string's insert that cannot happen.
    std::string temporary_name = ".";
    temporary_name.append(name.string())
        .append(".")
        .append(std::to_string(::getpid()))
        .append("-")
        .append(std::to_string(n))
        .append(".tmp");
    temporary = folder / temporary_name;
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) {
      break;
    }
  }
  if (fd < 0) {
    return std::unexpected(system_error(errno));
  }

  // 6 and 7. The bytes, the old permissions, the flush and the rename.
  int failure = 0;
  if (!write_all(fd, bytes)) {
    failure = errno;
  } else if (kept_mode && ::fchmod(fd, *kept_mode) != 0) {
    failure = errno;
  } else if (::fsync(fd) != 0) {
    failure = errno;
  }
  ::close(fd);
  if (failure == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
    failure = errno;
  }
  if (failure != 0) {
    ::unlink(temporary.c_str());
    return std::unexpected(system_error(failure));
  }

  // 8. The folder's entry flushed too; a folder that cannot be flushed changes nothing.
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    static_cast<void>(::fsync(folder_fd));
    ::close(folder_fd);
  }
  return {};
}

std::optional<fs::path> disk_cache_dir() {
  if (auto settings = absolute_variable("OSTREL_SETTINGS_DIR")) {
    return *settings / "Caches";
  }
  if (auto settings = absolute_variable("VELMIR_SETTINGS_DIR")) {
    return *settings / "Caches";
  }
  if (auto home = absolute_variable("HOME")) {
#if defined(__APPLE__)
    return *home / "Library/Caches/Ostrel";
#else
    if (auto cache = absolute_variable("XDG_CACHE_HOME")) {
      return *cache / "Ostrel";
    }
    return *home / ".cache/Ostrel";
#endif
  }
  return std::nullopt;
}

std::uint32_t next_temporary_counter() {
  return temporary_counter.load(std::memory_order_relaxed);
}

const FileHost DISK{
    disk_read,      disk_write,       disk_list_files,       disk_exists,
    disk_is_file,   disk_remove_file, disk_remove_empty_dir, disk_is_read_only,
    disk_make_dirs, disk_cache_dir,
};

void set_thread_host(std::optional<FileHost> host) {
  thread_host = host;
}

const FileHost& host() {
  return thread_host ? *thread_host : DISK;
}

FileResult<std::vector<std::uint8_t>> read(const fs::path& path) {
  return host().read(path);
}

FileResult<void> write(const fs::path& path, std::span<const std::uint8_t> bytes) {
  return host().write(path, bytes);
}

FileResult<void> make_dirs(const fs::path& folder) {
  return host().make_dirs(folder);
}

std::optional<fs::path> cache_dir() {
  return host().cache_dir();
}

FileResult<std::string> read_to_string(const fs::path& path) {
  auto bytes = OSTREL_TRY(read(path));
  std::string text(bytes.begin(), bytes.end());
  if (!primitives::utf8::is_valid(text)) {
    return std::unexpected(
        own_error(std::errc::illegal_byte_sequence, "stream did not contain valid UTF-8"));
  }
  return text;
}

}  // namespace ostrel::client_config
