#include <ostrel/engine/store/pool.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace ostrel::engine {

namespace {

// A binding reaches at most 4 GiB of a buffer, and every element of a pool must be reachable.
constexpr unsigned __int128 kBindingBytes = std::uint64_t{1} << 32;

}  // namespace

RangeAllocator::RangeAllocator(std::uint64_t count) {
  reset(count);
}

void RangeAllocator::reset(std::uint64_t count) {
  ranges_.clear();
  if (count > 0) {
    ranges_.push_back({0, count});
  }
}

std::optional<std::uint64_t> RangeAllocator::alloc(std::uint64_t size, std::uint64_t align) {
  if (size == 0) {
    return 0;
  }
  const std::uint64_t a = std::max<std::uint64_t>(align, 1);
  for (auto at = ranges_.begin(); at != ranges_.end(); ++at) {
    const FreeRange range = *at;
    // Rounded up in 128 bits, so that a start near the top of the range cannot wrap.
    const unsigned __int128 aligned = (static_cast<unsigned __int128>(range.start) + a - 1) / a * a;
    const unsigned __int128 need = aligned - range.start + size;
    if (range.length < need) {
      continue;
    }
    const auto start = static_cast<std::uint64_t>(aligned);
    if (start == range.start) {
      if (range.length == need) {
        ranges_.erase(at);
      } else {
        *at = {range.start + size, range.length - size};
      }
      return start;
    }
    // The gap before the aligned start stays free.
    at->length = start - range.start;
    if (range.length > need) {
      ranges_.insert(at + 1, {start + size, range.length - static_cast<std::uint64_t>(need)});
    }
    return start;
  }
  return std::nullopt;
}

void RangeAllocator::free(std::uint64_t start, std::uint64_t size) {
  if (size == 0) {
    return;
  }
  auto at =
      std::lower_bound(ranges_.begin(), ranges_.end(), start,
                       [](const FreeRange& range, std::uint64_t s) { return range.start < s; });
  at = ranges_.insert(at, {start, size});
  if (auto next = at + 1; next != ranges_.end() && start + size == next->start) {
    at->length += next->length;
    at = ranges_.erase(next) - 1;
  }
  if (at != ranges_.begin()) {
    auto before = at - 1;
    if (before->start + before->length == start) {
      before->length += at->length;
      ranges_.erase(at);
    }
  }
}

std::uint64_t RangeAllocator::largest_free() const {
  std::uint64_t largest = 0;
  for (const FreeRange& range : ranges_) {
    largest = std::max(largest, range.length);
  }
  return largest;
}

std::uint64_t RangeAllocator::free_total() const {
  std::uint64_t total = 0;
  for (const FreeRange& range : ranges_) {
    total += range.length;
  }
  return total;
}

std::expected<Pool, EngineError> Pool::create(const Gpu& gpu, std::string_view label,
                                              std::uint64_t element_size, std::uint64_t count,
                                              gpu::BufferUsage usage) {
  const unsigned __int128 bytes = static_cast<unsigned __int128>(element_size) * count;
  if (bytes >= kBindingBytes || bytes > gpu.limits.max_buffer_size) {
    return std::unexpected(EngineError::device(
        fmt::format("the {} pool of {} bytes is over the 4 GiB a binding holds", label, bytes)));
  }
  const auto size = static_cast<std::uint64_t>(bytes);
  auto buffer = gpu.device.create_buffer(
      {std::string(label), size, usage | gpu::BufferUsage::CopyDst, false});
  if (!buffer) {
    return std::unexpected(device_error(label, buffer.error()));
  }
  Pool pool;
  pool.allocator = RangeAllocator(count);
  pool.capacity = count;
  pool.label = label;
  pool.buffer = *std::move(buffer);
  pool.element_size = element_size;
  return pool;
}

std::expected<std::uint64_t, EngineError> Pool::take(std::uint64_t count, std::uint64_t align) {
  if (const auto start = allocator.alloc(count, align)) {
    return *start;
  }
  return std::unexpected(full(count));
}

}  // namespace ostrel::engine
