#pragma once

// Folders that hold containers by file name, and the two ways of opening a container file on
// disk for writing. Both refuse the game's read-only install and make the shared container
// table forget the file first, so that no reader goes on using an opened copy of a file that
// is about to change.

#include <ostrel/dat/error.hpp>
#include <ostrel/dat/storage.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace ostrel::dat {

class DatFolder {
 public:
  virtual ~DatFolder() = default;
  virtual std::string fmt() const = 0;
  virtual std::filesystem::path path() const = 0;
  virtual bool is_file(std::string_view name) const = 0;
  virtual IoResult<std::unique_ptr<DatStorage>> open(std::string_view name) const = 0;
  virtual DatResult<std::unique_ptr<DatStorageMut>> open_mut(std::string_view name) const = 0;
  // Creates the folder when missing, then creates or empties the named file.
  virtual DatResult<std::unique_ptr<DatStorageMut>> create(std::string_view name) const = 0;
  virtual IoResult<void> remove(std::string_view name) const = 0;
};

using SharedFolder = std::shared_ptr<const DatFolder>;

class DiskFolder final : public DatFolder {
 public:
  explicit DiskFolder(std::filesystem::path dir) : dir_(std::move(dir)) {}

  std::string fmt() const override;
  std::filesystem::path path() const override { return dir_; }
  bool is_file(std::string_view name) const override;
  IoResult<std::unique_ptr<DatStorage>> open(std::string_view name) const override;
  DatResult<std::unique_ptr<DatStorageMut>> open_mut(std::string_view name) const override;
  DatResult<std::unique_ptr<DatStorageMut>> create(std::string_view name) const override;
  IoResult<void> remove(std::string_view name) const override;

 private:
  std::filesystem::path dir_;
};

namespace folder {

// A new, empty file at the path (an existing one is emptied).
DatResult<DiskFile> create_disk(const std::filesystem::path& path);
// The existing file at the path, opened for reading and writing, content unchanged.
DatResult<DiskFile> open_disk_mut(const std::filesystem::path& path);

}  // namespace folder

}  // namespace ostrel::dat
