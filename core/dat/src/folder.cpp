#include <ostrel/dat/folder.hpp>

#include <ostrel/dat/locate.hpp>
#include <ostrel/dat/shared.hpp>
#include <ostrel/primitives/try.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ostrel::dat {

namespace fs = std::filesystem;

namespace folder {

namespace {

DatResult<DiskFile> open_writable(const fs::path& path, int flags) {
  if (locate::is_protected(path)) {
    return std::unexpected(DatError::read_only_install(path));
  }
  store::shared::forget(path);
  const int fd = ::open(path.c_str(), flags | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) {
    return std::unexpected(DatError::io_error(os_error(errno)));
  }
  auto file = DiskFile::adopt(fd, path);
  if (!file) {
    return std::unexpected(DatError::io_error(file.error()));
  }
  return std::move(*file);
}

}  // namespace

DatResult<DiskFile> create_disk(const fs::path& path) {
  return open_writable(path, O_CREAT | O_TRUNC);
}

DatResult<DiskFile> open_disk_mut(const fs::path& path) {
  return open_writable(path, 0);
}

}  // namespace folder

std::string DiskFolder::fmt() const {
  return "DiskFolder(" + dir_.string() + ")";
}

bool DiskFolder::is_file(std::string_view name) const {
  std::error_code error;
  return fs::is_regular_file(dir_ / fs::path(name), error);
}

IoResult<std::unique_ptr<DatStorage>> DiskFolder::open(std::string_view name) const {
  auto file = OSTREL_TRY(FileStorage::open(dir_ / fs::path(name)));
  return std::unique_ptr<DatStorage>(std::move(file));
}

DatResult<std::unique_ptr<DatStorageMut>> DiskFolder::open_mut(std::string_view name) const {
  auto file = OSTREL_TRY(folder::open_disk_mut(dir_ / fs::path(name)));
  return std::unique_ptr<DatStorageMut>(std::make_unique<DiskFile>(std::move(file)));
}

DatResult<std::unique_ptr<DatStorageMut>> DiskFolder::create(std::string_view name) const {
  const fs::path path = dir_ / fs::path(name);
  // The protection check comes before the folder is made, so that not even an empty folder
  // appears inside the install.
  if (locate::is_protected(path)) {
    return std::unexpected(DatError::read_only_install(path));
  }
  std::error_code error;
  fs::create_directories(dir_, error);
  if (error) {
    return std::unexpected(DatError::io_error(error));
  }
  auto file = OSTREL_TRY(folder::create_disk(path));
  return std::unique_ptr<DatStorageMut>(std::make_unique<DiskFile>(std::move(file)));
}

IoResult<void> DiskFolder::remove(std::string_view name) const {
  const fs::path path = dir_ / fs::path(name);
  if (locate::is_protected(path)) {
    return std::unexpected(std::make_error_code(std::errc::permission_denied));
  }
  if (::unlink(path.c_str()) != 0) {
    return std::unexpected(os_error(errno));
  }
  store::shared::forget(path);
  return {};
}

}  // namespace ostrel::dat
