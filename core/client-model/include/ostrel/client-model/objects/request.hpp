#pragma once

// Request: one game action the model wants the server to perform. The model never writes to
// the network; it hands requests to a RequestSink, and the runtime sends each one as exactly
// one protocol message, the message of the record the request carries.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <ostrel/client-model/objects/request_kind_table.hpp>
#include <ostrel/client-model/objects/request_record_table.hpp>
#include <ostrel/protocol/codecs.hpp>

namespace ostrel::client_model {

static_assert(std::variant_size_v<RequestRecord> == kRequestKindCount);

namespace request_detail {

template <class T, class Variant>
struct IndexOf;
template <class T, class... Ts>
struct IndexOf<T, std::variant<Ts...>> {
  static constexpr std::size_t count = (std::size_t{std::is_same_v<T, Ts>} + ... + 0);
  static constexpr std::size_t value = [] {
    std::size_t i = 0;
    ((std::is_same_v<T, Ts> ? false : (++i, true)) && ...);
    return i;
  }();
};

}  // namespace request_detail

// A message record that some request kind carries (each record belongs to exactly one kind).
template <class T>
concept RequestRecordType = request_detail::IndexOf<T, RequestRecord>::count == 1;

// The kind whose record is T.
template <RequestRecordType T>
inline constexpr RequestKind kRequestKindOf =
    static_cast<RequestKind>(request_detail::IndexOf<T, RequestRecord>::value);

class Request {
 public:
  template <RequestRecordType T>
  Request(T record) {  // NOLINT(google-explicit-constructor): a request is its record
    adopt(kRequestKindOf<T>, &record);
  }

  // Making, copying, moving, destroying, comparing and writing a request go by its kind
  // through a table of plain functions, a few kinds to a unit, instead of through the
  // variant's own members: those instantiate every one of the record types at once (or a
  // chain as long as the kind's number) wherever they are used, which made units too big to
  // compile on a small machine.
  Request(const Request& other);
  Request(Request&& other) noexcept;
  Request& operator=(const Request& other);
  Request& operator=(Request&& other) noexcept;
  ~Request();

  RequestKind kind() const { return static_cast<RequestKind>(record_.index()); }
  const RequestKindInfo& info() const { return request_kind_info(kind()); }
  // The opcode of the message the request is sent as.
  std::uint16_t opcode() const { return info().opcode; }

  const RequestRecord& record() const { return record_; }
  // The record when the request is of T's kind, else nothing.
  template <RequestRecordType T>
  const T* get() const {
    return std::get_if<T>(&record_);
  }

  // The record's body as the message catalogue writes it, without the opcode. How the
  // message travels (bare or inside the game-action wrapper, and with which sequence) is
  // the session's to decide from the master opcode table, from record().
  protocol::Result<protocol::Bytes> write_body() const;

  bool operator==(const Request& other) const;

 private:
  // Moves `record`, the record of `kind`, into record_.
  void adopt(RequestKind kind, void* record) noexcept;

  // Holds the record whose lifetime the members above manage by hand: the alternative is
  // made and ended by kind, never through the variant's own copy, move or destructor.
  union {
    RequestRecord record_;
  };
};

// "ForceObjdesc(ObjectSendForceObjdesc { id: ... })": the kind's name around the record.
void write_form(std::string& out, const Request& request);

// Where the model hands the requests it makes.
class RequestSink {
 public:
  virtual ~RequestSink() = default;
  virtual void send(Request request) = 0;
};

// Keeps every request in the order sent: nothing is merged, dropped or reordered. The
// runtime takes the whole list at once and sends the requests in that order.
class RecordingRequests final : public RequestSink {
 public:
  void send(Request request) override { requests_.push_back(std::move(request)); }
  const std::vector<Request>& requests() const { return requests_; }
  std::size_t size() const { return requests_.size(); }
  bool empty() const { return requests_.empty(); }
  std::vector<Request> take() { return std::exchange(requests_, {}); }

 private:
  std::vector<Request> requests_;
};

// Sends the spell book filter the player chose; never refused.
void send_spellbook_filter(RequestSink& sink, std::uint32_t filter_mask);

}  // namespace ostrel::client_model
