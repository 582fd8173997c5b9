#pragma once

// Positioned reading (and, for the writer, writing) of container bytes, so that one reader
// serves files on disk and bytes in memory alike. Reads carry no shared position: any
// number of threads may read one storage at once.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace ostrel::dat {

// An i/o failure of a storage operation: the operating system's error (system category), or
// one of the storage's own conditions below.
using IoError = std::error_code;

enum class IoErrc { UnexpectedEof = 1, InvalidInput = 2 };

const std::error_category& io_category();
inline std::error_code make_error_code(IoErrc code) {
  return {static_cast<int>(code), io_category()};
}
IoError unexpected_eof();
IoError invalid_input();
IoError os_error(int errno_value);

template <class T>
using IoResult = std::expected<T, IoError>;

// Read access to container bytes at absolute offsets.
class DatStorage {
 public:
  virtual ~DatStorage() = default;
  // A one-line description for diagnostics.
  virtual std::string fmt() const = 0;
  // Fills the whole buffer with the bytes at `offset`, or fails.
  virtual IoResult<void> read_exact_at(std::uint64_t offset,
                                       std::span<std::uint8_t> buffer) const = 0;
  // Fills every part with the bytes that follow each other from `offset` on, or fails: one
  // read into scattered buffers. The default reads the parts one by one.
  virtual IoResult<void> read_scattered_at(std::uint64_t offset,
                                           std::span<const std::span<std::uint8_t>> parts) const;
  // The number of bytes the storage holds now, when it can tell. The reader bounds every
  // size it takes from a header by this, so that a damaged header cannot make it allocate
  // more than the file could ever hand back.
  virtual std::optional<std::uint64_t> length() const = 0;
};

// Read and write access, owned by one writer.
class DatStorageMut {
 public:
  virtual ~DatStorageMut() = default;
  virtual std::string fmt() const = 0;
  virtual IoResult<void> read_exact_at(std::uint64_t offset, std::span<std::uint8_t> buffer) = 0;
  // Writes all the bytes at `offset`, extending the storage when the write ends past it.
  virtual IoResult<void> write_all_at(std::uint64_t offset,
                                      std::span<const std::uint8_t> bytes) = 0;
};

// An opened file, read with positioned reads.
class FileStorage final : public DatStorage {
 public:
  // Opens the file read-only.
  static IoResult<std::unique_ptr<FileStorage>> open(const std::filesystem::path& path);
  ~FileStorage() override;
  FileStorage(const FileStorage&) = delete;
  FileStorage& operator=(const FileStorage&) = delete;

  std::string fmt() const override;
  IoResult<void> read_exact_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const override;
  // One positioned vectored read (preadv) for the parts.
  IoResult<void> read_scattered_at(std::uint64_t offset,
                                   std::span<const std::span<std::uint8_t>> parts) const override;
  std::optional<std::uint64_t> length() const override;

 private:
  FileStorage(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::filesystem::path path_;
};

// Borrowed bytes; the caller keeps them alive as long as the storage.
class SliceStorage final : public DatStorage {
 public:
  explicit SliceStorage(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::string fmt() const override;
  IoResult<void> read_exact_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const override;
  std::optional<std::uint64_t> length() const override { return bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
};

// Bytes in memory behind a lock; copies share the same bytes.
class MemoryFile final : public DatStorage, public DatStorageMut {
 public:
  MemoryFile();
  explicit MemoryFile(std::vector<std::uint8_t> bytes);

  std::string fmt() const override;
  IoResult<void> read_exact_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const override;
  IoResult<void> read_exact_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override;
  IoResult<void> write_all_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
  std::optional<std::uint64_t> length() const override;

  // A copy of the bytes as they are now.
  std::vector<std::uint8_t> snapshot() const;

 private:
  struct Shared {
    mutable std::mutex lock;
    std::vector<std::uint8_t> bytes;
  };
  std::shared_ptr<Shared> shared_;
};

// A file opened for reading and writing with a cache of whole 4 KiB pages, which spares the
// writer's many small reads of headers, nodes and block pointers. Writes reach the file at
// once. Opened by the folder operations, which check write protection first.
class DiskFile final : public DatStorageMut {
 public:
  static constexpr std::size_t kPageSize = 4096;
  static constexpr std::size_t kPageCacheLimit = 8192;

  // Takes ownership of a file descriptor opened for reading and writing.
  static IoResult<DiskFile> adopt(int fd, std::filesystem::path path);
  DiskFile(DiskFile&& other) noexcept;
  DiskFile& operator=(DiskFile&& other) noexcept;
  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;
  ~DiskFile() override;

  std::string fmt() const override;
  IoResult<void> read_exact_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override;
  IoResult<void> write_all_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;

  std::uint64_t len() const { return len_; }
  std::size_t cached_pages() const { return pages_.size(); }

 private:
  DiskFile(int fd, std::filesystem::path path, std::uint64_t len)
      : fd_(fd), path_(std::move(path)), len_(len) {}
  int fd_ = -1;
  std::filesystem::path path_;
  std::uint64_t len_ = 0;
  std::map<std::uint64_t, std::vector<std::uint8_t>> pages_;
};

}  // namespace ostrel::dat

template <>
struct std::is_error_code_enum<ostrel::dat::IoErrc> : std::true_type {};
