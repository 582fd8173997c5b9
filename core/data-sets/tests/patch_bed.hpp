#pragma once

// A world with a modern data set and an overlay folder to patch, for the data patcher's
// tests.

#include <ostrel/data-sets/ddd.hpp>
#include <ostrel/data-sets/overlay_target.hpp>

#include "support.hpp"

#include <cerrno>
#include <memory>

namespace datasets_test {

using ostrel::data_sets::DddPatcher;
using ostrel::data_sets::OverlayTarget;
using ostrel::data_sets::Slot;

inline const Records kPortal = {
    {0x06000001, pattern(40, 1)}, {0x06000002, pattern(40, 2)}, {0x06000003, pattern(40, 3)}};
inline const Records kCell = {{0xA9B4FFFF, pattern(30, 4)},
                              {0xA9B40100, pattern(30, 5)},
                              {0xA9B5FFFF, pattern(30, 6)},
                              {0xA9B50100, pattern(30, 7)},
                              {0xA9B50101, pattern(30, 8)}};
inline const Records kLocal = {{0x23000001, pattern(20, 9)}};

struct PatchBed {
  dattest::TempFolder temp;
  fs::path data = temp.sub("data");
  fs::path overlay = temp.path() / "overlay";

  PatchBed() { write_modern(data, kEndOfRetail, kPortal, kCell, kLocal); }

  dat::RetailDatStore store() const { return open_modern(data); }

  OverlayTarget target(std::string world = "alpha") const {
    return OverlayTarget::make(overlay_at(overlay), store(), std::move(world));
  }

  DddPatcher patcher(std::string world = "alpha") const {
    return DddPatcher(target(std::move(world)), fixed_clock());
  }

  // The store reopened with the overlay as the client reads it.
  dat::RetailDatStore reopened() const {
    auto laid = store();
    auto with = std::move(laid).with_overlay(overlay_at(overlay), std::nullopt);
    EXPECT_TRUE(with.has_value()) << with.error().message();
    return std::move(with).value();
  }

  // The overlay manifest entry of a slot made against the base file in use.
  protocol::OverlayFileManifest manifest_file(Slot slot) const {
    const dat::SharedDat base = store().target_file(slot);
    const ostrel::data_sets::WireSlot wire = ostrel::data_sets::wire_of(slot);
    protocol::OverlayFileManifest file;
    file.dat_file_type = wire.dat_file_type;
    file.dat_file_id = wire.dat_file_id;
    file.base_name = base->path().filename().string();
    file.base_fingerprint = dat::overlay::fingerprint(base->base());
    return file;
  }
};

// The refusal of the world, without its text.
inline std::optional<ostrel::data_sets::Refusal> world_refusal(const DddPatcher& patcher) {
  if (!patcher.refusal()) {
    return std::nullopt;
  }
  return patcher.refusal()->refusal;
}

inline protocol::DddBeginDdd begin(std::vector<protocol::PatchRevision> revisions,
                                   std::uint32_t data_expected = 1000) {
  return {data_expected, std::move(revisions)};
}

// A folder on disk whose files fail with "no space left" once a number of writes reached
// the disk, as a filling disk does.
class FillingFolder final : public dat::DatFolder {
 public:
  FillingFolder(fs::path dir, int writes)
      : disk_(std::move(dir)), left_(std::make_shared<int>(writes)) {}

  std::string fmt() const override { return disk_.fmt(); }
  fs::path path() const override { return disk_.path(); }
  bool is_file(std::string_view name) const override { return disk_.is_file(name); }
  dat::IoResult<std::unique_ptr<dat::DatStorage>> open(std::string_view name) const override {
    return disk_.open(name);
  }
  dat::DatResult<std::unique_ptr<dat::DatStorageMut>> open_mut(
      std::string_view name) const override {
    return wrap(disk_.open_mut(name));
  }
  dat::DatResult<std::unique_ptr<dat::DatStorageMut>> create(std::string_view name) const override {
    return wrap(disk_.create(name));
  }
  dat::IoResult<void> remove(std::string_view name) const override { return disk_.remove(name); }

 private:
  class Filling final : public dat::DatStorageMut {
   public:
    Filling(std::unique_ptr<dat::DatStorageMut> inner, std::shared_ptr<int> left)
        : inner_(std::move(inner)), left_(std::move(left)) {}
    std::string fmt() const override { return inner_->fmt(); }
    dat::IoResult<void> read_exact_at(std::uint64_t offset,
                                      std::span<std::uint8_t> buffer) override {
      return inner_->read_exact_at(offset, buffer);
    }
    dat::IoResult<void> write_all_at(std::uint64_t offset,
                                     std::span<const std::uint8_t> bytes) override {
      if (*left_ <= 0) {
        return std::unexpected(dat::os_error(ENOSPC));
      }
      --*left_;
      return inner_->write_all_at(offset, bytes);
    }

   private:
    std::unique_ptr<dat::DatStorageMut> inner_;
    std::shared_ptr<int> left_;
  };

  dat::DatResult<std::unique_ptr<dat::DatStorageMut>> wrap(
      dat::DatResult<std::unique_ptr<dat::DatStorageMut>> opened) const {
    if (!opened) {
      return opened;
    }
    return std::unique_ptr<dat::DatStorageMut>(
        std::make_unique<Filling>(std::move(*opened), left_));
  }

  dat::DiskFolder disk_;
  std::shared_ptr<int> left_;
};

}  // namespace datasets_test
