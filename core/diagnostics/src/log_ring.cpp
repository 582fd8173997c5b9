#include <ostrel/diagnostics/log_ring.hpp>

namespace ostrel::diagnostics {
namespace {

// The longest start of `text` of at most `limit` bytes that ends on a character boundary:
// never before a continuation byte.
std::string_view cut_on_boundary(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) {
    return text;
  }
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  return text.substr(0, end);
}

}  // namespace

LogRing RECENT(kRecentLines, kRecentBytes);

LogRing::LogRing(std::size_t max_lines, std::size_t max_bytes)
    : max_lines_(max_lines), max_bytes_(max_bytes) {}

void LogRing::push(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  line = cut_on_boundary(line, max_bytes_);
  const std::lock_guard lock(mutex_);
  if (broken_) {
    return;
  }
  try {
    lines_.emplace_back(line);
  } catch (...) {
    broken_ = true;
    lines_.clear();
    bytes_ = 0;
    return;
  }
  bytes_ += line.size();
  while (!lines_.empty() && (lines_.size() > max_lines_ || bytes_ > max_bytes_)) {
    bytes_ -= lines_.front().size();
    lines_.pop_front();
  }
}

std::vector<std::string> LogRing::lines() const {
  const std::lock_guard lock(mutex_);
  if (broken_) {
    return {};
  }
  return {lines_.begin(), lines_.end()};
}

}  // namespace ostrel::diagnostics
