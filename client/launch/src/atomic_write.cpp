#include <ostrel/launch/atomic_write.hpp>

#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace ostrel::launch {
namespace {

// Each write in this process takes the next number; the process id tells processes apart.
// Together with exclusive creation no two writers ever share a temporary file.
std::atomic<std::uint64_t> next_temporary{0};

// A creation that finds the name taken (a file left by a process that died with our old
// id) tries the next number, a bounded number of times.
constexpr int kNameAttempts = 64;

LaunchError failure(std::string_view step, const std::filesystem::path& path) {
  return LaunchError::file(step, path, errno);
}

std::expected<void, LaunchError> write_all(int fd, const std::filesystem::path& path,
                                           std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::unexpected(failure("write", path));
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

std::expected<void, LaunchError> write_atomic(const std::filesystem::path& path,
                                              std::span<const std::uint8_t> bytes) {
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    temporary = path;
    temporary += fmt::format(".{}-{}.tmp", ::getpid(), next_temporary.fetch_add(1));
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      break;
    }
  }
  if (fd < 0) {
    return std::unexpected(failure("create", temporary));
  }
  const auto discard = [&](LaunchError error) -> std::expected<void, LaunchError> {
    ::unlink(temporary.c_str());
    primitives::log::debug(kAtomicWriteLogTarget, "removed {} after a failed save",
                           temporary.string());
    return std::unexpected(std::move(error));
  };
  if (auto written = write_all(fd, temporary, bytes); !written) {
    ::close(fd);
    return discard(written.error());
  }
  if (::fdatasync(fd) != 0) {
    LaunchError error = failure("flush", temporary);
    ::close(fd);
    return discard(std::move(error));
  }
  if (::close(fd) != 0) {
    return discard(failure("close", temporary));
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    return discard(failure("rename", temporary));
  }
  // The rename is only lasting once the folder's entry is on the disk too.
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) {
    folder = ".";
  }
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0) {
    return std::unexpected(failure("open the folder", folder));
  }
  const int synced = ::fsync(folder_fd);
  const LaunchError sync_error = failure("flush the folder", folder);
  ::close(folder_fd);
  if (synced != 0) {
    return std::unexpected(sync_error);
  }
  return {};
}

std::expected<void, LaunchError> write_atomic(const std::filesystem::path& path,
                                              std::string_view text) {
  return write_atomic(path,
                      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace ostrel::launch
