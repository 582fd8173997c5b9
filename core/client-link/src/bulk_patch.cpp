#include <ostrel/client-link/bulk_patch.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <span>
#include <system_error>
#include <vector>

#include <ostrel/client-link/log_targets.hpp>
#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/thread.hpp>
#include <ostrel/protocol/codecs.hpp>

namespace ostrel::client_link {

namespace log = primitives::log;

namespace {

constexpr std::string_view kTooLarge = "a record too large";
constexpr std::string_view kClosedEarly = "the stream closed before its end";
constexpr std::string_view kThreadEnded = "the stream's thread ended";

std::string os_text(int error) {
  return std::strerror(error);
}

}  // namespace

std::array<std::uint8_t, kBulkRequestSize> bulk_request(const BulkToken& token) {
  std::array<std::uint8_t, kBulkRequestSize> out{};
  std::copy(kBulkMagic.begin(), kBulkMagic.end(), out.begin());
  primitives::le::put_u32(out.data() + 4, kBulkVersion);
  std::copy(token.begin(), token.end(), out.begin() + 8);
  return out;
}

WorkClock::WorkClock() {
  const auto origin = std::chrono::steady_clock::now();
  elapsed_ = [origin] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                origin);
  };
}

// --- The channel ---------------------------------------------------------------------------

struct BulkDownload::Channel {
  struct Entry {
    Msg msg;
    std::uint64_t size = 0;  // the record body's bytes, counted against the byte bound
  };

  explicit Channel(BulkSettings bounds) : settings(bounds) {}
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  ~Channel() {
    for (int fd : wake) {
      if (fd >= 0) {
        ::close(fd);
      }
    }
  }

  // Waits while either bound is reached (a lone record passes whatever its size); false,
  // and nothing queued, once the receiving end is gone.
  bool push(Msg msg, std::uint64_t size) {
    std::unique_lock guard(lock);
    while (!receiver_gone && !has_room(size)) {
      sender_waiting = true;
      changed.wait(guard);
    }
    sender_waiting = false;
    if (receiver_gone) {
      return false;
    }
    queue.push_back({std::move(msg), size});
    bytes += size;
    return true;
  }

  bool has_room(std::uint64_t size) const {
    const bool full_by_count = queue.size() >= settings.channel_records;
    const bool full_by_bytes = !queue.empty() && bytes + size > settings.channel_bytes;
    return !full_by_count && !full_by_bytes;
  }

  const BulkSettings settings;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<Entry> queue;
  std::uint64_t bytes = 0;
  bool receiver_gone = false;
  bool sender_gone = false;
  bool sender_waiting = false;
  // Written once by the receiving end when it goes, so that a thread waiting on its socket
  // wakes at once.
  int wake[2] = {-1, -1};
};

namespace {

using Channel = BulkDownload::Channel;

// Why the stream stopped early: a failure's text, or the receiving end's going away.
struct Stop {
  std::string error;
  bool receiver_gone = false;
};

template <class T = void>
using Step = std::expected<T, Stop>;

std::unexpected<Stop> failure(std::string text) {
  return std::unexpected(Stop{std::move(text), false});
}

// One TCP connection read through a 1 MiB buffer; every wait watches the channel's wake
// pipe as well.
class Stream {
 public:
  explicit Stream(Channel& channel) : channel_(channel), buffer_(kBulkReadBuffer) {}
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }

  Step<> connect(const transport::SocketAddress& address) {
    if (!address.is_v4()) {
      return failure("the patch stream takes an IPv4 address only");
    }
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) {
      return failure(os_text(errno));
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
#ifdef SO_NOSIGPIPE
    int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(address.port);
    to.sin_addr.s_addr = htonl(address.v4_value());
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
      return {};
    }
    if (errno != EINPROGRESS) {
      return failure(os_text(errno));
    }
    OSTREL_TRY_VOID(wait(POLLOUT, channel_.settings.connect_timeout));
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
      return failure(os_text(errno));
    }
    if (error != 0) {
      return failure(os_text(error));
    }
    return {};
  }

  Step<> write_all(std::span<const std::uint8_t> bytes) {
    int flags = 0;
#ifdef MSG_NOSIGNAL
    flags = MSG_NOSIGNAL;
#endif
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), flags);
      if (n > 0) {
        bytes = bytes.subspan(static_cast<std::size_t>(n));
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        OSTREL_TRY_VOID(wait(POLLOUT, channel_.settings.read_timeout));
      } else {
        return failure(os_text(errno));
      }
    }
    return {};
  }

  Step<> read_exact(std::span<std::uint8_t> into) {
    while (!into.empty()) {
      if (start_ == end_) {
        OSTREL_TRY_VOID(fill());
      }
      const std::size_t n = std::min(into.size(), end_ - start_);
      std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(start_), n, into.begin());
      start_ += n;
      into = into.subspan(n);
    }
    return {};
  }

 private:
  Step<> fill() {
    while (true) {
      const ssize_t n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
      if (n > 0) {
        start_ = 0;
        end_ = static_cast<std::size_t>(n);
        return {};
      }
      if (n == 0) {
        return failure(std::string(kClosedEarly));
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        OSTREL_TRY_VOID(wait(POLLIN, channel_.settings.read_timeout));
        continue;
      }
      return failure(os_text(errno));
    }
  }

  // Until the socket is ready for `events`, the time-out passes, or the receiving end goes.
  Step<> wait(short events, std::chrono::milliseconds timeout) {
    pollfd fds[2] = {{fd_, events, 0}, {channel_.wake[0], POLLIN, 0}};
    while (true) {
      const int ready = ::poll(fds, 2, static_cast<int>(timeout.count()));
      if (ready < 0 && errno == EINTR) {
        continue;
      }
      if (ready < 0) {
        return failure(os_text(errno));
      }
      if (ready == 0) {
        return failure(os_text(ETIMEDOUT));
      }
      if (fds[1].revents != 0) {
        return std::unexpected(Stop{{}, true});
      }
      return {};
    }
  }

  Channel& channel_;
  int fd_ = -1;
  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

// Reads the stream to its end; every record goes over the channel as it is decoded.
Step<> read_stream(Channel& channel, Stream& stream, const transport::SocketAddress& address,
                   const BulkToken& token) {
  OSTREL_TRY_VOID(stream.connect(address));
  const auto request = bulk_request(token);
  OSTREL_TRY_VOID(stream.write_all(request));
  while (true) {
    std::array<std::uint8_t, 4> length_bytes{};
    OSTREL_TRY_VOID(stream.read_exact(length_bytes));
    const std::uint32_t length = primitives::le::u32(length_bytes, 0);
    if (length == 0) {
      return {};
    }
    // The length is the server's word: it bounds the one allocation a record makes.
    if (length > kMaxBulkRecord) {
      return failure(std::string(kTooLarge));
    }
    std::vector<std::uint8_t> body(length);
    OSTREL_TRY_VOID(stream.read_exact(body));
    protocol::Result<protocol::DddData> record =
        protocol::read_body<protocol::DddData>(protocol::Reader(protocol::ByteView(body), 0));
    if (!record) {
      return failure(record.error().message());
    }
    if (!channel.push(bulk::Record{std::move(*record)}, length)) {
      return std::unexpected(Stop{{}, true});
    }
  }
}

void run_stream(const std::shared_ptr<Channel>& channel, transport::SocketAddress address,
                BulkToken token) {
  // However the body ends, the receiving end learns that nothing more will come.
  struct SenderGone {
    Channel& channel;
    ~SenderGone() {
      {
        std::lock_guard guard(channel.lock);
        channel.sender_gone = true;
      }
      channel.changed.notify_all();
    }
  } sender_gone{*channel};

  Step<> outcome;
  {
    Stream stream(*channel);
    outcome = read_stream(*channel, stream, address, token);
    if (outcome || outcome.error().receiver_gone) {
      channel->push(bulk::Done{}, 0);
    } else {
      log::info(log_targets::kBulkPatch, "the patch stream from {} failed: {}", address.to_string(),
                outcome.error().error);
      channel->push(bulk::Failed{outcome.error().error}, 0);
    }
  }
}

}  // namespace

// --- The download --------------------------------------------------------------------------

BulkDownload::BulkDownload(std::shared_ptr<Channel> channel, WorkClock clock)
    : channel_(std::move(channel)), clock_(std::move(clock)), started_(clock_.now()) {}

std::expected<BulkDownload, ClientNetworkError> BulkDownload::start(
    const transport::SocketAddress& address, const BulkToken& token, BulkSettings settings,
    WorkClock clock) {
  auto channel = std::make_shared<Channel>(settings);
  if (::pipe(channel->wake) != 0) {
    return std::unexpected(ClientNetworkError::thread_start(os_text(errno)));
  }
  ::fcntl(channel->wake[1], F_SETFL, ::fcntl(channel->wake[1], F_GETFL) | O_NONBLOCK);
  BulkDownload download(channel, std::move(clock));
  try {
    download.thread_ = primitives::thread::start(
        "patch stream", [channel, address, token] { run_stream(channel, address, token); });
  } catch (const std::system_error& error) {
    return std::unexpected(ClientNetworkError::thread_start(error.what()));
  }
  log::info(log_targets::kBulkPatch, "patch stream started from {}", address.to_string());
  return download;
}

BulkDownload::BulkDownload(BulkDownload&& other) noexcept
    : channel_(std::move(other.channel_)),
      thread_(std::move(other.thread_)),
      clock_(std::move(other.clock_)),
      started_(other.started_),
      state_(other.state_),
      failure_(std::move(other.failure_)),
      records_(other.records_),
      bytes_(other.bytes_) {}

BulkDownload& BulkDownload::operator=(BulkDownload&& other) noexcept {
  if (this != &other) {
    stop();
    channel_ = std::move(other.channel_);
    thread_ = std::move(other.thread_);
    clock_ = std::move(other.clock_);
    started_ = other.started_;
    state_ = other.state_;
    failure_ = std::move(other.failure_);
    records_ = other.records_;
    bytes_ = other.bytes_;
  }
  return *this;
}

BulkDownload::~BulkDownload() {
  stop();
}

void BulkDownload::stop() {
  if (!channel_) {
    return;
  }
  {
    std::lock_guard guard(channel_->lock);
    channel_->receiver_gone = true;
    channel_->queue.clear();
  }
  channel_->changed.notify_all();
  const std::uint8_t byte = 1;
  // The pipe is non-blocking and a single byte wakes every wait; a full pipe already wakes.
  [[maybe_unused]] const ssize_t written = ::write(channel_->wake[1], &byte, 1);
  if (thread_.joinable()) {
    thread_.join();
  }
  channel_.reset();
}

std::optional<protocol::DddData> BulkDownload::next_record() {
  if (state_ != State::Running || !channel_) {
    return std::nullopt;
  }
  std::optional<Channel::Entry> entry;
  {
    std::lock_guard guard(channel_->lock);
    if (!channel_->queue.empty()) {
      entry = std::move(channel_->queue.front());
      channel_->queue.pop_front();
      channel_->bytes -= entry->size;
    } else if (channel_->sender_gone) {
      state_ = State::Failed;
      failure_ = std::string(kThreadEnded);
      return std::nullopt;
    }
  }
  if (!entry) {
    return std::nullopt;
  }
  channel_->changed.notify_all();
  if (auto* record = std::get_if<bulk::Record>(&entry->msg)) {
    ++records_;
    bytes_ += record->record.data.size();
    return std::move(record->record);
  }
  if (auto* failed = std::get_if<bulk::Failed>(&entry->msg)) {
    state_ = State::Failed;
    failure_ = std::move(failed->error);
  } else {
    state_ = State::Finished;
  }
  return std::nullopt;
}

BulkBacklog BulkDownload::backlog() const {
  if (!channel_) {
    return {};
  }
  std::lock_guard guard(channel_->lock);
  return {channel_->queue.size(), channel_->bytes, channel_->sender_waiting};
}

BulkProgress BulkDownload::progress() const {
  const auto elapsed = clock_.now() - started_;
  return {records_, bytes_, std::chrono::duration<double>(elapsed).count()};
}

}  // namespace ostrel::client_link
