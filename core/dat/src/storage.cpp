#include <ostrel/dat/storage.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/try.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>

namespace ostrel::dat {

namespace {

class IoCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "ostrel::dat::io"; }
  std::string message(int code) const override {
    switch (static_cast<IoErrc>(code)) {
      case IoErrc::UnexpectedEof:
        return "unexpected end of file";
      case IoErrc::InvalidInput:
        return "invalid input";
    }
    return "unknown storage error";
  }
};

}  // namespace

const std::error_category& io_category() {
  static const IoCategory category;
  return category;
}

IoError unexpected_eof() {
  return make_error_code(IoErrc::UnexpectedEof);
}
IoError invalid_input() {
  return make_error_code(IoErrc::InvalidInput);
}
IoError os_error(int errno_value) {
  return {errno_value, std::system_category()};
}

IoResult<void> DatStorage::read_scattered_at(std::uint64_t offset,
                                             std::span<const std::span<std::uint8_t>> parts) const {
  for (std::span<std::uint8_t> part : parts) {
    OSTREL_TRY_VOID(read_exact_at(offset, part));
    offset += part.size();
  }
  return {};
}

namespace {

// True when [offset, offset + count) fits inside `size` without overflowing.
bool range_fits(std::uint64_t offset, std::uint64_t count, std::uint64_t size) {
  return offset <= size && count <= size - offset;
}

// Positioned read of the whole buffer, retrying interrupted and partial reads.
IoResult<void> pread_all(int fd, std::uint64_t offset, std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    if (offset + done > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      return std::unexpected(unexpected_eof());
    }
    const ssize_t got =
        ::pread(fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::unexpected(os_error(errno));
    }
    if (got == 0) {
      return std::unexpected(unexpected_eof());
    }
    done += static_cast<std::size_t>(got);
  }
  return {};
}

// Positioned vectored read filling every part, retrying interrupted and partial reads.
IoResult<void> preadv_all(int fd, std::uint64_t offset,
                          std::span<const std::span<std::uint8_t>> parts) {
  // Parts go to the kernel this many at a time, well below any system's IOV_MAX.
  constexpr std::size_t kVectors = 64;
  std::size_t part = 0;
  std::size_t into = 0;  // bytes of parts[part] already filled
  while (part < parts.size()) {
    if (into == parts[part].size()) {
      ++part;
      into = 0;
      continue;
    }
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      return std::unexpected(unexpected_eof());
    }
    std::array<iovec, kVectors> vectors{};
    std::size_t count = 0;
    for (std::size_t i = part; i < parts.size() && count < kVectors; ++i) {
      const std::size_t skip = i == part ? into : 0;
      vectors[count++] = iovec{parts[i].data() + skip, parts[i].size() - skip};
    }
    const ssize_t got =
        ::preadv(fd, vectors.data(), static_cast<int>(count), static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::unexpected(os_error(errno));
    }
    if (got == 0) {
      return std::unexpected(unexpected_eof());
    }
    offset += static_cast<std::uint64_t>(got);
    for (auto left = static_cast<std::size_t>(got); left > 0;) {
      const std::size_t step = std::min(left, parts[part].size() - into);
      into += step;
      left -= step;
      if (into == parts[part].size()) {
        ++part;
        into = 0;
      }
    }
  }
  return {};
}

IoResult<void> pwrite_all(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::unexpected(os_error(errno));
    }
    done += static_cast<std::size_t>(put);
  }
  return {};
}

}  // namespace

IoResult<std::unique_ptr<FileStorage>> FileStorage::open(const std::filesystem::path& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return std::unexpected(os_error(errno));
  }
  struct stat info{};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return std::unexpected(os_error(error));
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    return std::unexpected(os_error(EISDIR));
  }
  return std::unique_ptr<FileStorage>(new FileStorage(fd, path));
}

FileStorage::~FileStorage() {
  ::close(fd_);
}

std::string FileStorage::fmt() const {
  return "FileStorage(" + path_.string() + ")";
}

IoResult<void> FileStorage::read_exact_at(std::uint64_t offset,
                                          std::span<std::uint8_t> buffer) const {
  return pread_all(fd_, offset, buffer);
}

IoResult<void> FileStorage::read_scattered_at(
    std::uint64_t offset, std::span<const std::span<std::uint8_t>> parts) const {
  return preadv_all(fd_, offset, parts);
}

std::optional<std::uint64_t> FileStorage::length() const {
  struct stat info{};
  if (::fstat(fd_, &info) != 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(info.st_size);
}

std::string SliceStorage::fmt() const {
  return "SliceStorage(" + std::to_string(bytes_.size()) + " bytes)";
}

IoResult<void> SliceStorage::read_exact_at(std::uint64_t offset,
                                           std::span<std::uint8_t> buffer) const {
  if (!range_fits(offset, buffer.size(), bytes_.size())) {
    return std::unexpected(unexpected_eof());
  }
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), buffer.size(), buffer.begin());
  return {};
}

MemoryFile::MemoryFile() : shared_(std::make_shared<Shared>()) {}

MemoryFile::MemoryFile(std::vector<std::uint8_t> bytes) : shared_(std::make_shared<Shared>()) {
  shared_->bytes = std::move(bytes);
}

std::string MemoryFile::fmt() const {
  return "MemoryFile(" + std::to_string(length().value_or(0)) + " bytes)";
}

IoResult<void> MemoryFile::read_exact_at(std::uint64_t offset,
                                         std::span<std::uint8_t> buffer) const {
  // std::mutex is not poisoned by a holder that failed, so later calls always proceed.
  const std::lock_guard guard(shared_->lock);
  const auto& bytes = shared_->bytes;
  if (!range_fits(offset, buffer.size(), bytes.size())) {
    return std::unexpected(unexpected_eof());
  }
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), buffer.size(), buffer.begin());
  return {};
}

IoResult<void> MemoryFile::read_exact_at(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  return std::as_const(*this).read_exact_at(offset, buffer);
}

IoResult<void> MemoryFile::write_all_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  const std::lock_guard guard(shared_->lock);
  if (bytes.size() > std::numeric_limits<std::uint64_t>::max() - offset ||
      offset + bytes.size() > std::numeric_limits<std::size_t>::max() / 2) {
    return std::unexpected(invalid_input());
  }
  auto& stored = shared_->bytes;
  const std::uint64_t end = offset + bytes.size();
  if (end > stored.size()) {
    stored.resize(static_cast<std::size_t>(end), std::uint8_t{0});
  }
  std::copy(bytes.begin(), bytes.end(), stored.begin() + static_cast<std::ptrdiff_t>(offset));
  return {};
}

std::optional<std::uint64_t> MemoryFile::length() const {
  const std::lock_guard guard(shared_->lock);
  return shared_->bytes.size();
}

std::vector<std::uint8_t> MemoryFile::snapshot() const {
  const std::lock_guard guard(shared_->lock);
  return shared_->bytes;
}

IoResult<DiskFile> DiskFile::adopt(int fd, std::filesystem::path path) {
  struct stat info{};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return std::unexpected(os_error(error));
  }
  return DiskFile(fd, std::move(path), static_cast<std::uint64_t>(info.st_size));
}

DiskFile::DiskFile(DiskFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      len_(other.len_),
      pages_(std::move(other.pages_)) {}

DiskFile& DiskFile::operator=(DiskFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    len_ = other.len_;
    pages_ = std::move(other.pages_);
  }
  return *this;
}

DiskFile::~DiskFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

std::string DiskFile::fmt() const {
  return "DiskFile(" + path_.string() + ")";
}

IoResult<void> DiskFile::read_exact_at(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  const std::uint64_t end = buffer.size() > std::numeric_limits<std::uint64_t>::max() - offset
                                ? std::numeric_limits<std::uint64_t>::max()
                                : offset + buffer.size();
  if (end > len_) {
    return std::unexpected(unexpected_eof());
  }
  std::uint64_t position = offset;
  std::size_t written = 0;
  while (written < buffer.size()) {
    const std::uint64_t page = position / kPageSize;
    auto found = pages_.find(page);
    if (found == pages_.end()) {
      if (pages_.size() >= kPageCacheLimit) {
        pages_.clear();
      }
      std::vector<std::uint8_t> bytes(kPageSize, std::uint8_t{0});
      const std::uint64_t start = page * kPageSize;
      if (start < len_) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(len_ - start, kPageSize));
        OSTREL_TRY_VOID(pread_all(fd_, start, std::span(bytes).first(count)));
      }
      found = pages_.emplace(page, std::move(bytes)).first;
    }
    const auto within = static_cast<std::size_t>(position - page * kPageSize);
    const std::size_t count = std::min(kPageSize - within, buffer.size() - written);
    std::copy_n(found->second.begin() + static_cast<std::ptrdiff_t>(within), count,
                buffer.begin() + static_cast<std::ptrdiff_t>(written));
    written += count;
    position += count;
  }
  return {};
}

IoResult<void> DiskFile::write_all_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (bytes.size() > std::numeric_limits<std::uint64_t>::max() - offset) {
    return std::unexpected(invalid_input());
  }
  auto written = pwrite_all(fd_, offset, bytes);
  if (!written) {
    return written;
  }
  len_ = std::max<std::uint64_t>(len_, offset + bytes.size());
  // Cached pages of the range take the new bytes; uncached pages stay uncached.
  std::uint64_t position = offset;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::uint64_t page = position / kPageSize;
    const auto within = static_cast<std::size_t>(position - page * kPageSize);
    const std::size_t count = std::min(kPageSize - within, bytes.size() - done);
    if (auto found = pages_.find(page); found != pages_.end()) {
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(done), count,
                  found->second.begin() + static_cast<std::ptrdiff_t>(within));
    }
    done += count;
    position += count;
  }
  return {};
}

}  // namespace ostrel::dat
