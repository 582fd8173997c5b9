#pragma once

// The large GPU buffers the renderer makes once at start and hands out in pieces: a `Pool` is
// one buffer of fixed-size elements with the `RangeAllocator` that knows which element ranges
// are free. Nothing inside a pool ever moves, so a pool can fragment; an allocation fails when
// no single free range holds it, whatever the total free.
//
// Threads: pools belong to the scene store, which lives on the main thread; no locking.

#include <ostrel/engine/render/error.hpp>
#include <ostrel/engine/render/gpu.hpp>

#include <ostrel/gpu/objects.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ostrel::engine {

struct FreeRange {
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  friend bool operator==(const FreeRange&, const FreeRange&) = default;
};

// The free ranges of a pool, kept as one sorted array: by start ascending, never overlapping,
// never empty, and never touching (the end of one is never the start of the next). An empty
// array means the pool is full.
class RangeAllocator {
 public:
  RangeAllocator() = default;
  // One free range over the whole count (none for a count of 0).
  explicit RangeAllocator(std::uint64_t count);

  // The first range in address order that holds `size` elements from a multiple of `align`
  // (0 counts as 1); nothing, and no change, when none does. A size of 0 answers 0 and changes
  // nothing.
  std::optional<std::uint64_t> alloc(std::uint64_t size, std::uint64_t align);
  // Gives a range back, merged with the free ranges on either side. The range must have come
  // from `alloc` on this allocator and be given back once: overlapping or repeated frees are
  // not detected (each range lives in exactly one owner record, which clears it when it frees
  // it).
  void free(std::uint64_t start, std::uint64_t size);

  // The longest free range, 0 when full.
  std::uint64_t largest_free() const;
  // The elements free in all.
  std::uint64_t free_total() const;
  // Back to one free range over the whole count.
  void reset(std::uint64_t count);

  std::span<const FreeRange> ranges() const { return ranges_; }

 private:
  std::vector<FreeRange> ranges_;
};

class Pool {
 public:
  // A pool of `count` elements of `element_size` bytes in one buffer with the label, the usage
  // plus copy-destination, not mapped. Refuses a byte size of 2^32 or more, or one over the
  // device's largest buffer, with "the {label} pool of {bytes} bytes is over the 4 GiB a
  // binding holds"; nothing is made then. `label` names the pool in its errors and must live
  // as long as the pool (a literal).
  static std::expected<Pool, EngineError> create(const Gpu& gpu, std::string_view label,
                                                 std::uint64_t element_size, std::uint64_t count,
                                                 gpu::BufferUsage usage);

  RangeAllocator allocator;
  std::uint64_t capacity = 0;
  std::string_view label;
  gpu::Buffer buffer;
  std::uint64_t element_size = 0;

  // The full error of an allocation of `wanted` elements that did not fit: "the {label} is full
  // ({wanted} more wanted)".
  EngineError full(std::uint64_t wanted) const {
    return EngineError::full(std::string(label), wanted);
  }
  // An allocation from the pool, or its full error.
  std::expected<std::uint64_t, EngineError> take(std::uint64_t count, std::uint64_t align = 1);
  std::uint64_t largest_free() const { return allocator.largest_free(); }
  // The elements handed out: capacity less the free lengths.
  std::uint64_t in_use() const { return capacity - allocator.free_total(); }
};

}  // namespace ostrel::engine
