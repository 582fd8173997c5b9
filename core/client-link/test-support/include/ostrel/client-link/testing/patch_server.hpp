#pragma once

// A patch-stream server on 127.0.0.1 for the bulk patch tests: it accepts one connection on a
// thread of its own, reads the client's 24-byte request, writes its reply and then, as told,
// closes at once or waits for the client to close its end. Every wait is bounded.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <ostrel/protocol/data_messages.hpp>
#include <ostrel/transport/address.hpp>

namespace ostrel::client_link::testing {

using Bytes = std::vector<std::uint8_t>;

// The stream's framing: a u32 length, then the body.
void append_frame(Bytes& stream, const Bytes& body);
// One record framed as the stream carries it.
void append_record(Bytes& stream, const protocol::DddData& record);
// The end of the stream: a length of 0.
void append_end(Bytes& stream);

class PatchStreamServer {
 public:
  enum class Ending : std::uint8_t { Close, AwaitClientClose };

  struct Served {
    Bytes request;               // what the client wrote first, at most 24 bytes
    bool client_closed = false;  // the client closed its end while the server waited
    std::string error;           // empty when the server did all it was told
  };

  static std::expected<std::unique_ptr<PatchStreamServer>, std::string> start(
      Bytes reply, Ending ending = Ending::Close);

  PatchStreamServer(const PatchStreamServer&) = delete;
  PatchStreamServer& operator=(const PatchStreamServer&) = delete;
  ~PatchStreamServer();

  transport::SocketAddress address() const { return address_; }
  // Waits for the serving thread to end and says what it saw.
  Served finish();

 private:
  PatchStreamServer() = default;
  void serve(Bytes reply, Ending ending);

  int listener_ = -1;
  transport::SocketAddress address_;
  std::thread thread_;
  Served served_;
};

}  // namespace ostrel::client_link::testing
