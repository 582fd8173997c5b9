#include <ostrel/primitives/try.hpp>
#include <ostrel/transport/packet.hpp>

#include <bit>

#include <ostrel/primitives/record_form.hpp>
#include <ostrel/transport/crc.hpp>
#include <ostrel/transport/optional.hpp>

namespace ostrel::transport {

std::uint32_t PacketView::expected_checksum(std::uint32_t key) const {
  return combine_checksum(header_hash, payload_hash,
                          header.has(flag::EncryptedChecksum) ? key : 0u);
}

std::uint32_t ParsedPacket::expected_checksum(std::uint32_t key) const {
  return combine_checksum(header_hash, payload_hash,
                          header.has(flag::EncryptedChecksum) ? key : 0u);
}

void FragmentList::push_back(const FragmentView& fragment) {
  if (size_ < kHeld) {
    held_[size_++] = fragment;
    return;
  }
  if (heap_.empty()) {
    heap_.reserve(2 * kHeld);
    heap_.assign(held_.begin(), held_.end());
  }
  heap_.push_back(fragment);
  ++size_;
}

std::optional<std::span<const std::uint8_t>> PacketView::section(std::uint32_t bit) const {
  const std::uint32_t bits = section_bits();
  if (std::popcount(bit) != 1 || (bits & bit) == 0) {
    return std::nullopt;
  }
  const auto index = static_cast<std::size_t>(std::popcount(bits & (bit - 1)));
  const std::size_t begin = index == 0 ? 0 : section_ends_[index - 1];
  return payload_.subspan(begin, section_ends_[index] - begin);
}

std::expected<PacketView, NetError> PacketView::parse_after_check(
    const ProtoHeader& header, std::span<const std::uint8_t> datagram) {
  const std::size_t following = datagram.size() - kHeaderSize;
  if (header.datalen_ != following) {
    return std::unexpected(NetError::datalen_mismatch(header.datalen_, following));
  }
  PacketView packet;
  packet.header = header;
  packet.payload_ = datagram.subspan(kHeaderSize);
  std::span<const std::uint8_t> rest = packet.payload_;
  std::size_t sections = 0;
  bool needs_encryption = false;
  std::uint32_t exclusive_bit = 0;
  std::uint32_t payload_hash = 0;

  std::uint32_t bits = header.header_ & flag::kOptionalHeaders;
  while (bits != 0) {
    const std::uint32_t bit = bits & (~bits + 1);
    bits &= bits - 1;
    auto len = OSTREL_TRY(section_len(bit, rest));
    const auto body = rest.first(len);
    payload_hash += hash32(body);
    const SectionInfo* info = section_info(bit);
    if (!info->disposable) {
      needs_encryption = true;
    }
    if (info->exclusive) {
      exclusive_bit = bit;
    }
    rest = rest.subspan(len);
    // The payload is below 64 KiB, so each end fits 16 bits.
    packet.section_ends_[sections++] =
        static_cast<std::uint16_t>(packet.payload_.size() - rest.size());
  }

  if (header.has(flag::BlobFragments)) {
    needs_encryption = true;
    // A packet holds at most 0xFFE0 payload bytes, so this bounds the fragment list.
    while (rest.size() > kFragmentHeaderSize) {
      auto read = OSTREL_TRY(FragmentView::from_bytes(rest));
      payload_hash += hash32_16(rest.first<kFragmentHeaderSize>()) + hash32(read.fragment.data);
      packet.fragments.push_back(read.fragment);
      rest = rest.subspan(read.consumed);
    }
  }

  if (!rest.empty()) {
    return std::unexpected(NetError::leftover_bytes(rest.size()));
  }
  if (exclusive_bit != 0 && (sections > 1 || !packet.fragments.empty())) {
    return std::unexpected(NetError::exclusive_violated(exclusive_bit));
  }
  const bool encrypted = header.has(flag::EncryptedChecksum);
  if (encrypted != needs_encryption) {
    return std::unexpected(NetError::encryption_mismatch(encrypted, needs_encryption));
  }
  if (encrypted && header.seq_ == 0) {
    return std::unexpected(NetError::zero_sequence());
  }
  packet.header_hash = header.hash();
  packet.payload_hash = payload_hash;
  return packet;
}

ParsedPacket ParsedPacket::from_view(const PacketView& view) {
  ParsedPacket packet;
  packet.header = view.header;
  for (std::uint32_t bits = view.section_bits(); bits != 0; bits &= bits - 1) {
    const std::uint32_t bit = bits & (~bits + 1);
    const auto body = *view.section(bit);
    packet.sections.emplace_hint(packet.sections.end(), bit, Bytes(body.begin(), body.end()));
  }
  packet.fragments.reserve(view.fragments.size());
  for (const FragmentView& f : view.fragments) {
    packet.fragments.push_back(Fragment{f.header, Bytes(f.data.begin(), f.data.end())});
  }
  packet.header_hash = view.header_hash;
  packet.payload_hash = view.payload_hash;
  return packet;
}

std::expected<void, NetError> OutPacket::add_optional_header(std::uint32_t bit, Bytes bytes) {
  if (sections.size() >= kMaxSections && !sections.contains(bit)) {
    return std::unexpected(NetError::too_many_sections());
  }
  const SectionInfo* info = section_info(bit);
  if (info == nullptr || !info->disposable) {
    needs_encryption = true;
  }
  if (info != nullptr && info->time_sensitive) {
    time_sensitive = true;
  }
  serialized = false;
  sections[bit] = std::move(bytes);
  return {};
}

void OutPacket::add_fragment(Fragment fragment) {
  fragments.push_back(std::move(fragment));
  needs_encryption = true;
  serialized = false;
}

std::uint32_t OutPacket::computed_flags() const {
  std::uint32_t flags = header.header_ & flag::Retransmission;
  if (!fragments.empty()) {
    flags |= flag::BlobFragments;
  }
  for (const auto& [bit, body] : sections) {
    flags |= bit;
  }
  if (needs_encryption) {
    flags |= flag::EncryptedChecksum;
  }
  return flags;
}

std::size_t OutPacket::payload_len() const {
  std::size_t len = 0;
  for (const auto& [bit, body] : sections) {
    len += body.size();
  }
  for (const auto& f : fragments) {
    len += kFragmentHeaderSize + f.data.size();
  }
  return len;
}

std::expected<Bytes, NetError> OutPacket::serialize(bool encrypt, std::uint32_t key_word) {
  if (encrypt != needs_encryption) {
    return std::unexpected(NetError::encryption_mismatch(encrypt, needs_encryption));
  }
  if (encrypt && header.seq_ == 0) {
    return std::unexpected(NetError::zero_sequence());
  }
  const std::size_t payload = payload_len();
  if (payload > 0xFFFF) {
    return std::unexpected(NetError::payload_too_long(payload));
  }

  std::uint32_t flags = header.header_ & flag::Retransmission;
  if (!fragments.empty()) {
    flags |= flag::BlobFragments;
  }
  std::uint32_t payload_hash = 0;
  for (const auto& [bit, body] : sections) {
    flags |= bit;
    payload_hash += hash32(body);
  }
  for (const auto& f : fragments) {
    payload_hash += hash32(f.header.to_bytes()) + hash32(f.data);
  }
  if (encrypt) {
    flags |= flag::EncryptedChecksum;
  }
  header.header_ = flags;
  header.datalen_ = static_cast<std::uint16_t>(payload);
  header.checksum_ = combine_checksum(header.hash(), payload_hash, encrypt ? key_word : 0u);
  encrypted = encrypt;
  key = key_word;
  serialized = true;

  Bytes out;
  out.reserve(kHeaderSize + payload);
  const auto head = header.to_bytes();
  out.insert(out.end(), head.begin(), head.end());
  for (const auto& [bit, body] : sections) {
    out.insert(out.end(), body.begin(), body.end());
  }
  for (const auto& f : fragments) {
    const auto fh = f.header.to_bytes();
    out.insert(out.end(), fh.begin(), fh.end());
    out.insert(out.end(), f.data.begin(), f.data.end());
  }
  return out;
}

void write_form(std::string& out, const ParsedPacket& p) {
  std::vector<std::string> bits;
  for (const auto& [bit, body] : p.sections) {
    const SectionInfo* info = section_info(bit);
    bits.emplace_back(info != nullptr ? info->name : primitives::hex(bit, 8));
  }
  primitives::RecordForm(out, "ParsedPacket")
      .field("header", p.header)
      .field("sections", bits)
      .field("fragments", p.fragments)
      .end();
}

}  // namespace ostrel::transport
