#pragma once

// Hand-built datagrams for the tests: every byte laid out here, independently of the
// library's own serialiser, so that a parse test never checks the code against itself.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace ostrel::transport::testing {

using Bytes = std::vector<std::uint8_t>;

inline void le16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void le32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
}

inline void le64(Bytes& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) {
    out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
}

// The protocol's sum, written the long way round: a byte at position i of the input adds
// byte << (8 * (i % 4)) when it belongs to a whole word and byte << (24 - 8 * (i % 4)) when
// it is one of the trailing bytes.
inline std::uint32_t sum_bytes(const Bytes& b) {
  std::uint32_t sum = static_cast<std::uint32_t>(b.size()) << 16;
  const std::size_t whole = b.size() / 4 * 4;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const unsigned shift = i < whole ? 8 * (i % 4) : 24 - 8 * (i % 4);
    sum += static_cast<std::uint32_t>(b[i]) << shift;
  }
  return sum;
}

struct Frag {
  std::uint64_t id = 0;
  std::uint16_t count = 1;
  std::uint16_t index = 0;
  std::uint16_t queue = 4;
  Bytes data;
  int size_override = -1;  // a size field that lies about the data

  Bytes header_bytes() const {
    Bytes out;
    le64(out, id);
    le16(out, count);
    le16(out, size_override >= 0 ? static_cast<std::uint32_t>(size_override)
                                 : static_cast<std::uint32_t>(16 + data.size()));
    le16(out, index);
    le16(out, queue);
    return out;
  }
};

// A datagram: header fields, then the payload bytes as given (sections in bit order, then
// fragments). `datalen` and `checksum` are computed unless overridden.
struct Datagram {
  std::uint32_t seq = 0;
  std::uint32_t flags = 0;
  std::uint16_t recipient = 0;
  std::uint16_t interval = 0;
  std::uint16_t iteration = 0;
  Bytes payload;
  std::uint32_t payload_sum = 0;  // sum of the parts, as the checksum adds them
  int datalen_override = -1;
  std::uint32_t key = 0;  // mixed into the payload sum when flag 0x2 is set

  Datagram& section(const Bytes& body) {
    payload.insert(payload.end(), body.begin(), body.end());
    payload_sum += sum_bytes(body);
    return *this;
  }

  Datagram& fragment(const Frag& f) {
    const Bytes head = f.header_bytes();
    payload.insert(payload.end(), head.begin(), head.end());
    payload.insert(payload.end(), f.data.begin(), f.data.end());
    payload_sum += sum_bytes(head) + sum_bytes(f.data);
    return *this;
  }

  Datagram& raw(const Bytes& extra) {
    payload.insert(payload.end(), extra.begin(), extra.end());
    return *this;
  }

  std::uint16_t datalen() const {
    return datalen_override >= 0 ? static_cast<std::uint16_t>(datalen_override)
                                 : static_cast<std::uint16_t>(payload.size());
  }

  std::uint32_t checksum() const {
    Bytes head;
    le32(head, seq);
    le32(head, flags);
    le32(head, 0xBADD70DD);
    le16(head, recipient);
    le16(head, interval);
    le16(head, datalen());
    le16(head, iteration);
    const std::uint32_t payload_part = (flags & 0x2) != 0 ? (payload_sum ^ key) : payload_sum;
    return sum_bytes(head) + payload_part;
  }

  Bytes bytes(std::uint32_t checksum_value) const {
    Bytes out;
    le32(out, seq);
    le32(out, flags);
    le32(out, checksum_value);
    le16(out, recipient);
    le16(out, interval);
    le16(out, datalen());
    le16(out, iteration);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
  }

  Bytes bytes() const { return bytes(checksum()); }
};

inline Bytes u32_body(std::uint32_t v) {
  Bytes out;
  le32(out, v);
  return out;
}

inline Bytes id_list(std::initializer_list<std::uint32_t> ids) {
  Bytes out;
  le32(out, static_cast<std::uint32_t>(ids.size()));
  for (auto id : ids) {
    le32(out, id);
  }
  return out;
}

inline Bytes filled(std::size_t n, std::uint8_t seed = 1) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = static_cast<std::uint8_t>(seed + i * 7);
  }
  return out;
}

}  // namespace ostrel::transport::testing
