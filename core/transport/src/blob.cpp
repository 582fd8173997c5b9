#include <ostrel/transport/blob.hpp>

#include <algorithm>
#include <cstring>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::transport {

NetBlob NetBlob::outgoing(std::uint64_t id, std::uint16_t queue, std::vector<std::uint8_t> data) {
  NetBlob blob;
  blob.id = id;
  blob.queue = queue;
  blob.size = data.size();
  blob.count = static_cast<std::uint32_t>(
      std::min<std::uint64_t>((data.size() + kMaxFragmentData - 1) / kMaxFragmentData, 0xFFFF));
  blob.data = std::move(data);
  return blob;
}

std::vector<Fragment> NetBlob::fragmentize() const {
  std::vector<Fragment> out;
  const std::size_t total = (data.size() + kMaxFragmentData - 1) / kMaxFragmentData;
  // A longer message cannot be numbered; the flow queue refuses such blobs before this.
  const std::size_t chunks = std::min<std::size_t>(total, 0xFFFF);
  out.reserve(chunks);
  for (std::size_t i = 0; i < chunks; ++i) {
    const std::size_t begin = i * kMaxFragmentData;
    const std::size_t len = std::min(kMaxFragmentData, data.size() - begin);
    Fragment f;
    f.header.id = id;
    f.header.count = static_cast<std::uint16_t>(chunks);
    f.header.size = static_cast<std::uint16_t>(kFragmentHeaderSize + len);
    f.header.index = static_cast<std::uint16_t>(i);
    f.header.queue = queue;
    f.data.assign(data.begin() + static_cast<std::ptrdiff_t>(begin),
                  data.begin() + static_cast<std::ptrdiff_t>(begin + len));
    out.push_back(std::move(f));
  }
  return out;
}

bool NetBlob::receive_add_fragment(const Fragment& fragment) {
  const FragmentHeader& h = fragment.header;
  const std::uint64_t len = fragment.data.size();
  if (len > kMaxFragmentData) {
    return false;
  }
  const bool last = h.count != 0 && h.index == h.count - 1;
  // Senders cut at exactly 448 bytes, so a shorter fragment before the last would leave a
  // hole in the message.
  if (!last && len != kMaxFragmentData) {
    return false;
  }
  if (count == 0) {
    if (h.count == 0 || h.index >= h.count) {
      return false;
    }
    const std::uint64_t bound = last ? (h.count - 1ull) * kMaxFragmentData + len
                                     : h.count * std::uint64_t{kMaxFragmentData};
    if (bound > kMaxBlobSize) {
      return false;
    }
    size = bound;
    count = h.count;
    queue = h.queue;
  } else if (h.count != count || h.queue != queue || h.index >= count) {
    return false;
  }
  if (h.index * std::uint64_t{kMaxFragmentData} + len > size || fragments.contains(h.index)) {
    return false;
  }
  fragments.emplace(h.index, fragment.data);
  ++received;
  bytes += len;
  if (last && count > 1) {
    size = (count - 1ull) * kMaxFragmentData + len;
  }
  return true;
}

std::vector<std::uint8_t> NetBlob::take_payload() {
  std::vector<std::uint8_t> payload(static_cast<std::size_t>(size), 0);
  for (const auto& [index, chunk] : fragments) {
    const std::size_t at = std::size_t{index} * kMaxFragmentData;
    if (at + chunk.size() <= payload.size() && !chunk.empty()) {
      std::memcpy(payload.data() + at, chunk.data(), chunk.size());
    }
  }
  fragments.clear();
  return payload;
}

void write_form(std::string& out, const CompletedBlob& blob) {
  primitives::RecordForm(out, "CompletedBlob")
      .raw_field("id", primitives::hex(blob.id, 16))
      .field("queue", blob.queue)
      .field("recipient", blob.recipient)
      .field("payload_len", blob.payload.size())
      .end();
}

}  // namespace ostrel::transport
