#include <ostrel/codecs/rows.hpp>

#include <ostrel/primitives/thread.hpp>

#include <algorithm>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

namespace ostrel::codecs {
namespace {

// Joins every started worker when the step ends, however it ends.
class Workers {
 public:
  Workers() = default;
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers() {
    for (std::thread& worker : threads_) {
      worker.join();
    }
  }
  void reserve(std::size_t count) { threads_.reserve(count); }
  void add(std::thread worker) { threads_.push_back(std::move(worker)); }

 private:
  std::vector<std::thread> threads_;
};

}  // namespace

RowSplit split_rows(std::uint32_t rows, std::size_t thread_limit, std::size_t min_rows_per_thread) {
  const auto minimum = static_cast<std::uint32_t>(std::min<std::size_t>(
      std::max<std::size_t>(min_rows_per_thread, 1), std::numeric_limits<std::uint32_t>::max()));
  const std::size_t threads = std::min<std::size_t>(rows / minimum, thread_limit);
  if (threads < 2) {
    return {1, rows};
  }
  return {threads, (rows + threads - 1) / threads};
}

void par_rows(std::span<std::uint8_t> output, std::size_t row_bytes, std::uint32_t rows,
              std::size_t thread_limit, std::size_t min_rows_per_thread, const RowJob& job) {
  const RowSplit split = split_rows(rows, thread_limit, min_rows_per_thread);
  const std::size_t piece_bytes = split.rows_per_piece * row_bytes;
  if (split.threads < 2 || piece_bytes == 0) {
    job(0, output);
    return;
  }
  std::vector<std::span<std::uint8_t>> pieces;
  for (std::size_t start = 0; start < output.size(); start += piece_bytes) {
    pieces.push_back(output.subspan(start, std::min(piece_bytes, output.size() - start)));
  }
  Workers workers;
  workers.reserve(pieces.size());
  for (std::size_t p = 1; p < pieces.size(); ++p) {
    const auto first_row = static_cast<std::uint32_t>(p * split.rows_per_piece);
    try {
      workers.add(primitives::thread::start(
          kRowThreadName, [&job, first_row, piece = pieces[p]] { job(first_row, piece); }));
    } catch (const std::system_error&) {
      // No thread to be had: the piece is done here instead; the result is the same.
      job(first_row, pieces[p]);
    }
  }
  if (!pieces.empty()) {
    job(0, pieces[0]);
  }
}

}  // namespace ostrel::codecs
