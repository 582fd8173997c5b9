#pragma once

// The row-parallel step the picture encoders share: a picture's block rows split into pieces
// that worker threads encode side by side. Each piece writes its own rows only, so the result
// is the same for every thread count.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace ostrel::codecs {

// Runs `job` over the rows of `output` (rows of row_bytes bytes each), on up to
// thread_limit threads of at least min_rows_per_thread rows each; with fewer than two the
// job runs once on the calling thread. The job gets the first row of its piece and the
// piece's bytes; pieces are disjoint. The first piece runs on the calling thread, the others
// on threads started through the thread helper, and a piece no thread can be had for runs on
// the calling thread instead. Returns when every piece is done.
using RowJob = std::function<void(std::uint32_t first_row, std::span<std::uint8_t> piece)>;
void par_rows(std::span<std::uint8_t> output, std::size_t row_bytes, std::uint32_t rows,
              std::size_t thread_limit, std::size_t min_rows_per_thread, const RowJob& job);

// How par_rows splits: the number of threads and rows per piece (threads < 2: one piece).
struct RowSplit {
  std::size_t threads = 1;
  std::size_t rows_per_piece = 0;
  friend bool operator==(const RowSplit&, const RowSplit&) = default;
};
RowSplit split_rows(std::uint32_t rows, std::size_t thread_limit, std::size_t min_rows_per_thread);

// The name the row threads carry.
inline constexpr const char* kRowThreadName = "codecs: picture rows";

}  // namespace ostrel::codecs
