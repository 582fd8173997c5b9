#include <ostrel/transport/frag.hpp>

#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/try.hpp>

namespace ostrel::transport {

FragmentHeader FragmentHeader::from_bytes(std::span<const std::uint8_t, kFragmentHeaderSize> b) {
  FragmentHeader h;
  h.id = primitives::le::u64(b, 0);
  h.count = primitives::le::u16(b, 8);
  h.size = primitives::le::u16(b, 10);
  h.index = primitives::le::u16(b, 12);
  h.queue = primitives::le::u16(b, 14);
  return h;
}

std::array<std::uint8_t, kFragmentHeaderSize> FragmentHeader::to_bytes() const {
  std::array<std::uint8_t, kFragmentHeaderSize> b{};
  primitives::le::put_u64(&b[0], id);
  primitives::le::put_u16(&b[8], count);
  primitives::le::put_u16(&b[10], size);
  primitives::le::put_u16(&b[12], index);
  primitives::le::put_u16(&b[14], queue);
  return b;
}

std::expected<FragmentView::Read, NetError> FragmentView::from_bytes(
    std::span<const std::uint8_t> b) {
  if (b.size() < kFragmentHeaderSize) {
    return std::unexpected(NetError::fragment_truncated(kFragmentHeaderSize, b.size()));
  }
  const auto header = FragmentHeader::from_bytes(b.first<kFragmentHeaderSize>());
  if (header.size < kFragmentHeaderSize || header.size > kFragmentHeaderSize + kMaxFragmentData) {
    return std::unexpected(NetError::fragment_size(header.size));
  }
  if (b.size() < header.size) {
    return std::unexpected(NetError::fragment_truncated(header.size, b.size()));
  }
  return Read{{header, b.subspan(kFragmentHeaderSize, header.size - kFragmentHeaderSize)},
              header.size};
}

std::expected<Fragment::Read, NetError> Fragment::from_bytes(std::span<const std::uint8_t> b) {
  auto read = OSTREL_TRY(FragmentView::from_bytes(b));
  Read owned;
  owned.fragment.header = read.fragment.header;
  owned.fragment.data.assign(read.fragment.data.begin(), read.fragment.data.end());
  owned.consumed = read.consumed;
  return owned;
}

void write_form(std::string& out, const FragmentHeader& h) {
  primitives::RecordForm(out, "FragmentHeader")
      .raw_field("id", primitives::hex(h.id, 16))
      .field("count", h.count)
      .field("size", h.size)
      .field("index", h.index)
      .field("queue", h.queue)
      .end();
}

void write_form(std::string& out, const Fragment& f) {
  primitives::RecordForm(out, "Fragment")
      .field("header", f.header)
      .field("data_len", f.data.size())
      .end();
}

}  // namespace ostrel::transport
