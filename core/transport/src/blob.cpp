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

namespace {

// What the assembly buffer may reach beyond twice the bytes received: a few fragments out of
// order at the start of a message stay in place.
constexpr std::size_t kAssemblySlack = 64 * kMaxFragmentData;

}  // namespace

bool NetBlob::receive_add_fragment(const Fragment& fragment) {
  return receive_add_fragment(fragment.view());
}

bool NetBlob::receive_add_fragment(const FragmentView& fragment) {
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
    present.assign((count + 63) / 64, 0);
  } else if (h.count != count || h.queue != queue || h.index >= count) {
    return false;
  }
  const std::uint64_t at = h.index * std::uint64_t{kMaxFragmentData};
  std::uint64_t& word = present[h.index / 64];
  const std::uint64_t bit = std::uint64_t{1} << (h.index % 64);
  if (at + len > size || (word & bit) != 0) {
    return false;
  }
  word |= bit;
  const std::uint64_t end = at + len;
  if (end <= data.size()) {
    if (len != 0) {
      std::memcpy(data.data() + at, fragment.data.data(), len);
    }
  } else if (end <= 2 * (bytes + len) + kAssemblySlack) {
    if (end > data.capacity()) {
      data.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
          size, std::max<std::uint64_t>({2 * data.capacity(), end, kAssemblySlack}))));
    }
    if (at >= data.size()) {
      // In order the fragment extends the message; out of order the gap stays zero.
      data.resize(static_cast<std::size_t>(at));
      data.insert(data.end(), fragment.data.begin(), fragment.data.end());
    } else {
      data.resize(static_cast<std::size_t>(end));
      std::memcpy(data.data() + at, fragment.data.data(), len);
    }
  } else {
    scattered.emplace(h.index,
                      std::vector<std::uint8_t>(fragment.data.begin(), fragment.data.end()));
  }
  ++received;
  bytes += len;
  if (last && count > 1) {
    size = (count - 1ull) * kMaxFragmentData + len;
  }
  return true;
}

std::vector<std::uint8_t> NetBlob::take_payload() {
  std::vector<std::uint8_t> payload = std::move(data);
  data.clear();
  payload.resize(static_cast<std::size_t>(size));
  for (const auto& [index, chunk] : scattered) {
    const std::size_t at = std::size_t{index} * kMaxFragmentData;
    if (at + chunk.size() <= payload.size() && !chunk.empty()) {
      std::memcpy(payload.data() + at, chunk.data(), chunk.size());
    }
  }
  scattered.clear();
  present.clear();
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
