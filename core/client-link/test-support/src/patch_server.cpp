#include <ostrel/client-link/testing/patch_server.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>
#include <system_error>

#include <ostrel/client-link/bulk_patch.hpp>
#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/thread.hpp>
#include <ostrel/protocol/codecs.hpp>

namespace ostrel::client_link::testing {

namespace {

// Long enough for any client under the sanitizers; a test that gets this far has failed.
constexpr int kWaitMs = 20000;

std::string os_error(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

void append_frame(Bytes& stream, const Bytes& body) {
  primitives::le::append_u32(stream, static_cast<std::uint32_t>(body.size()));
  stream.insert(stream.end(), body.begin(), body.end());
}

void append_record(Bytes& stream, const protocol::DddData& record) {
  protocol::Writer writer;
  if (record.write(writer)) {
    append_frame(stream, std::move(writer).finish());
  }
}

void append_end(Bytes& stream) {
  primitives::le::append_u32(stream, 0);
}

std::expected<std::unique_ptr<PatchStreamServer>, std::string> PatchStreamServer::start(
    Bytes reply, Ending ending) {
  std::unique_ptr<PatchStreamServer> server(new PatchStreamServer());
  server->listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (server->listener_ < 0) {
    return std::unexpected(os_error("socket"));
  }
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(0x7F000001);
  socklen_t length = sizeof at;
  if (::bind(server->listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      ::listen(server->listener_, 1) != 0 ||
      ::getsockname(server->listener_, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
    return std::unexpected(os_error("listen"));
  }
  server->address_ = transport::SocketAddress::v4(0x7F000001, ntohs(at.sin_port));
  PatchStreamServer* self = server.get();
  try {
    server->thread_ = primitives::thread::start("patch server",
                                                [self, reply = std::move(reply), ending]() mutable {
                                                  self->serve(std::move(reply), ending);
                                                });
  } catch (const std::system_error& error) {
    return std::unexpected(error.what());
  }
  return server;
}

PatchStreamServer::~PatchStreamServer() {
  if (thread_.joinable()) {
    thread_.join();
  }
  if (listener_ >= 0) {
    ::close(listener_);
  }
}

PatchStreamServer::Served PatchStreamServer::finish() {
  if (thread_.joinable()) {
    thread_.join();
  }
  return served_;
}

void PatchStreamServer::serve(Bytes reply, Ending ending) {
  pollfd waiting{listener_, POLLIN, 0};
  if (::poll(&waiting, 1, kWaitMs) != 1) {
    served_.error = "no client connected";
    return;
  }
  const int fd = ::accept(listener_, nullptr, nullptr);
  if (fd < 0) {
    served_.error = os_error("accept");
    return;
  }
  // The request first, as the client writes it.
  Bytes request(kBulkRequestSize);
  std::size_t have = 0;
  while (have < request.size()) {
    pollfd readable{fd, POLLIN, 0};
    if (::poll(&readable, 1, kWaitMs) != 1) {
      served_.error = "the client sent no request";
      break;
    }
    const ssize_t n = ::recv(fd, request.data() + have, request.size() - have, 0);
    if (n <= 0) {
      break;
    }
    have += static_cast<std::size_t>(n);
  }
  request.resize(have);
  served_.request = request;

  int flags = 0;
#ifdef MSG_NOSIGNAL
  flags = MSG_NOSIGNAL;
#endif
  std::span<const std::uint8_t> left(reply);
  while (!left.empty()) {
    const ssize_t n = ::send(fd, left.data(), left.size(), flags);
    if (n <= 0) {
      // The client went away in the middle: what a dropped download looks like.
      served_.client_closed = true;
      break;
    }
    left = left.subspan(static_cast<std::size_t>(n));
  }
  if (ending == Ending::AwaitClientClose && !served_.client_closed) {
    std::uint8_t sink[4096];
    while (true) {
      pollfd readable{fd, POLLIN, 0};
      if (::poll(&readable, 1, kWaitMs) != 1) {
        served_.error = "the client never closed its end";
        break;
      }
      const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
      if (n <= 0) {
        served_.client_closed = true;
        break;
      }
    }
  }
  ::close(fd);
}

}  // namespace ostrel::client_link::testing
