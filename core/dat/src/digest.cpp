#include <ostrel/dat/digest.hpp>

#include <ostrel/dat/iteration.hpp>
#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/thread.hpp>
#include <ostrel/primitives/try.hpp>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace ostrel::dat::overlay {

namespace {

constexpr std::string_view kLayoutLabel = "velmir dat fingerprint 1";
constexpr std::string_view kRecordsLabel = "velmir dat records 1";
constexpr std::uint64_t kWindowBytes = 1048576;

std::span<const std::uint8_t> label_bytes(std::string_view label) {
  return {reinterpret_cast<const std::uint8_t*>(label.data()), label.size()};
}

// The window of file bytes the records digest reads through, refilled by large reads so
// that records visited in offset order are served from few of them.
class Window {
 public:
  Window(const DatFile& file, std::uint64_t size)
      : file_(file), buffer_(size, 0), length_(file.storage()->length()) {}

  DatResult<std::span<const std::uint8_t>> bytes_at(std::uint64_t offset, std::uint64_t count) {
    if (offset >= start_ && offset + count <= start_ + filled_) {
      return std::span<const std::uint8_t>(buffer_).subspan(offset - start_, count);
    }
    std::uint64_t want = count;
    if (length_) {
      const std::uint64_t available = offset < *length_ ? *length_ - offset : 0;
      want = std::max(std::min<std::uint64_t>(buffer_.size(), available), count);
    } else {
      want = std::max<std::uint64_t>(buffer_.size(), count);
    }
    if (want > buffer_.size()) {
      buffer_.resize(want);
    }
    auto read = file_.storage()->read_exact_at(offset, std::span(buffer_).first(want));
    if (!read) {
      auto exact = file_.storage()->read_exact_at(offset, std::span(buffer_).first(count));
      if (!exact) {
        filled_ = 0;
        return std::unexpected(DatError::io_error(exact.error()));
      }
      want = count;
    }
    start_ = offset;
    filled_ = want;
    return std::span<const std::uint8_t>(buffer_).first(count);
  }

 private:
  const DatFile& file_;
  std::vector<std::uint8_t> buffer_;
  std::optional<std::uint64_t> length_;
  std::uint64_t start_ = 0;
  std::uint64_t filled_ = 0;
};

DatResult<Digest> compute_records(const DatFile& container) {
  const auto& entries = container.dir().entries;
  std::vector<std::size_t> by_offset(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    by_offset[i] = i;
  }
  std::sort(by_offset.begin(), by_offset.end(),
            [&](std::size_t a, std::size_t b) { return entries[a].offset < entries[b].offset; });
  std::vector<Digest> slots(entries.size());
  const std::uint32_t block_size = container.header().block_size;
  Window window(container, std::max<std::uint64_t>(block_size, kWindowBytes));
  for (std::size_t index : by_offset) {
    const BtEntry& entry = entries[index];
    if (entry.compressed()) {
      return std::unexpected(DatError::compressed(entry.id));
    }
    // The walk keeps the bounds of a read, so that a record a read refuses has no digest
    // either, and for the same reason.
    OSTREL_TRY_VOID(container.check_chain_start(entry.id, entry.offset, entry.size));
    Sha256 hash;
    if (entry.size == 0) {
      slots[index] = hash.finish();
      continue;
    }
    std::uint64_t missing = entry.size;
    std::uint32_t block = entry.offset;
    while (true) {
      const std::uint64_t part = std::min<std::uint64_t>(block_size - 4, missing);
      auto bytes = OSTREL_TRY(window.bytes_at(block, 4 + part));
      const std::uint32_t next = primitives::le::u32(bytes, 0);
      OSTREL_TRY_VOID(container.check_chain_step(entry.id, block, next, missing - part));
      hash.update(bytes.subspan(4, part));
      missing -= part;
      if (missing == 0) {
        slots[index] = hash.finish();
        break;
      }
      block = next;
    }
  }
  Sha256 total;
  total.update(label_bytes(kRecordsLabel));
  total.update_u32(container.header_iteration().value_or(0));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    total.update_u32(entries[i].id.value);
    total.update_u32(entries[i].size);
    total.update(slots[i]);
  }
  return total.finish();
}

}  // namespace

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  if (context_ == nullptr ||
      EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), EVP_sha256(), nullptr) != 1) {
    // Without a hasher no identity can be checked at all; this is no input fault.
    primitives::thread::invariant_failed("no SHA-256 hasher could be made");
  }
}

Sha256::~Sha256() {
  EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_));
}

void Sha256::update(std::span<const std::uint8_t> bytes) {
  if (!bytes.empty()) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), bytes.data(), bytes.size());
  }
}

void Sha256::update_u32(std::uint32_t value) {
  std::uint8_t bytes[4];
  primitives::le::put_u32(bytes, 0, value);
  update(bytes);
}

Digest Sha256::finish() {
  Digest out{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), out.data(), &length);
  return out;
}

Digest layout_of(const DatFile& container) {
  Sha256 hash;
  hash.update(label_bytes(kLayoutLabel));
  const DiskFileInfo& header = container.header();
  hash.update_u32(header.block_size);
  hash.update_u32(header.data_set);
  hash.update_u32(header.data_subset);
  hash.update_u32(header.btree_root);
  hash.update_u32(header.master_map_id);
  hash.update_u32(container.era() == ContainerEra::Classic ? 1 : 0);
  hash.update_u32(container.header_iteration().value_or(0));
  std::vector<std::uint8_t> rows;
  rows.reserve(24 * 4096);
  auto flush_rows = [&] {
    hash.update(rows);
    rows.clear();
  };
  for (const BtEntry& entry : container.dir().entries) {
    for (std::uint32_t value :
         {entry.id.value, entry.bits, entry.offset, entry.size, entry.date, entry.iteration}) {
      rows.push_back(static_cast<std::uint8_t>(value));
      rows.push_back(static_cast<std::uint8_t>(value >> 8));
      rows.push_back(static_cast<std::uint8_t>(value >> 16));
      rows.push_back(static_cast<std::uint8_t>(value >> 24));
    }
    if (rows.size() >= 24 * 4096) {
      flush_rows();
    }
  }
  flush_rows();
  return hash.finish();
}

Digest fingerprint(const DatFile& container) {
  auto value = container.identity().layout.get_or_fill(
      [&]() -> DatResult<Digest> { return layout_of(container); });
  return *value;
}

DatResult<Digest> records_digest(const DatFile& container) {
  return container.identity().records.get_or_fill([&] { return compute_records(container); });
}

bool is_named_base(const DatFile& container, const Digest& layout,
                   const std::optional<Digest>& records) {
  if (fingerprint(container) == layout) {
    return true;
  }
  if (!records) {
    return false;
  }
  auto present = records_digest(container);
  return present && *present == *records;
}

std::pair<std::string, std::string> mismatch_names(const DatFile& container, const Digest& layout,
                                                   const std::optional<Digest>& records) {
  if (records) {
    auto present = records_digest(container);
    std::string now =
        present ? "records " + hex(*present) : "unreadable (" + present.error().message() + ")";
    return {"records " + hex(*records), std::move(now)};
  }
  return {hex(layout), hex(fingerprint(container))};
}

std::vector<std::uint32_t> base_iterations(const DatFile& container) {
  std::vector<std::uint32_t> out;
  if (auto count = container.header_iteration()) {
    // The classic header's one number n stands for 1..n; a damaged header could say four
    // billion, so the list is capped as the iteration record's own reader caps it.
    const std::uint32_t capped =
        std::min<std::uint32_t>(*count, static_cast<std::uint32_t>(iteration::kMaxCount));
    out.reserve(capped);
    for (std::uint32_t n = 1; n <= capped; ++n) {
      out.push_back(n);
    }
    return out;
  }
  auto bytes = container.base().read(kIterationListId);
  if (!bytes) {
    return out;
  }
  auto numbers = iteration::decode(*bytes);
  if (!numbers) {
    return out;
  }
  out.reserve(numbers->size());
  for (std::int32_t n : *numbers) {
    out.push_back(static_cast<std::uint32_t>(n));
  }
  return out;
}

Digest record_hash(std::span<const std::uint8_t> bytes) {
  Sha256 hash;
  hash.update(bytes);
  return hash.finish();
}

Digest world_hash(std::span<const std::uint8_t> bytes) {
  return record_hash(bytes);
}

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0F]);
  }
  return out;
}

}  // namespace ostrel::dat::overlay
