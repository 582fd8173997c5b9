#include <ostrel/transport/window.hpp>

#include <algorithm>

namespace ostrel::transport {

std::string_view name(RejectReason reason) {
  switch (reason) {
    case RejectReason::NoConnection:
      return "NoConnection";
    case RejectReason::TooFarAhead:
      return "TooFarAhead";
    case RejectReason::TooManyOutstanding:
      return "TooManyOutstanding";
    case RejectReason::NoKeyForOldPacket:
      return "NoKeyForOldPacket";
    case RejectReason::EncryptedWithoutSequence:
      return "EncryptedWithoutSequence";
    case RejectReason::ChecksumMismatch:
      return "ChecksumMismatch";
  }
  return "?";
}

std::string message(RejectReason reason) {
  switch (reason) {
    case RejectReason::NoConnection:
      return "sequenced packet for a connection without a recipient id";
    case RejectReason::TooFarAhead:
      return "sequence number too far ahead";
    case RejectReason::TooManyOutstanding:
      return "more than 40000 outstanding sequence numbers";
    case RejectReason::NoKeyForOldPacket:
      return "encrypted packet whose number is no longer outstanding";
    case RejectReason::EncryptedWithoutSequence:
      return "encrypted packet with sequence number 0";
    case RejectReason::ChecksumMismatch:
      return "checksum mismatch";
  }
  return "unknown rejection";
}

void write_form(std::string& out, RejectReason reason) {
  out += name(reason);
}

void SequenceWindow::draw_through(std::uint32_t seq, CryptoSystem& incoming) {
  if (!seq_newer(drawn_through_, highest_)) {
    drawn_through_ = highest_;
  }
  while (seq_newer(seq, drawn_through_)) {
    ++drawn_through_;
    if (drawn_through_ != 0 && !outstanding_.contains(drawn_through_)) {
      lookahead_.emplace_back(drawn_through_, incoming.next());
    }
  }
}

std::uint32_t SequenceWindow::lookahead_word(std::uint32_t seq, CryptoSystem& incoming) {
  draw_through(seq, incoming);
  if (lookahead_.size() > lookahead_head_ && lookahead_.back().first == seq) {
    return lookahead_.back().second;  // in order: the word just drawn
  }
  const std::uint32_t distance = seq - highest_;
  const auto first = lookahead_.begin() + static_cast<std::ptrdiff_t>(lookahead_head_);
  auto it = std::lower_bound(
      first, lookahead_.end(), distance,
      [this](const auto& entry, std::uint32_t d) { return entry.first - highest_ < d; });
  if (it != lookahead_.end() && it->first == seq) {
    return it->second;
  }
  // The number was outstanding when the words were drawn, so it has its word there.
  auto held = outstanding_.find(seq);
  return held != outstanding_.end() ? held->second : 0;
}

std::expected<SeqClaim, RejectReason> SequenceWindow::process_new_seq_num(const ProtoHeader& header,
                                                                          CryptoSystem& incoming) {
  const std::uint32_t seq = header.seq_;
  if (seq_newer(seq, highest_ + kMaxAhead)) {
    return std::unexpected(RejectReason::TooFarAhead);
  }
  if (outstanding_.size() > kMaxOutstanding) {
    return std::unexpected(RejectReason::TooManyOutstanding);
  }
  const bool encrypted = header.has(flag::EncryptedChecksum);
  const bool newer = seq_newer(seq, highest_);
  SeqClaim claim;
  claim.newer = newer;
  if (!encrypted) {
    return claim;
  }
  if (!newer) {
    auto it = outstanding_.find(seq);
    if (it == outstanding_.end()) {
      return std::unexpected(RejectReason::NoKeyForOldPacket);
    }
    claim.key = it->second;
    return claim;
  }
  claim.key = lookahead_word(seq, incoming);
  return claim;
}

void SequenceWindow::commit(const ProtoHeader& header, CryptoSystem& incoming) {
  const std::uint32_t seq = header.seq_;
  if (seq == 0) {
    return;
  }
  const bool encrypted = header.has(flag::EncryptedChecksum);
  if (!seq_newer(seq, highest_)) {
    if (encrypted) {
      outstanding_.erase(seq);
    }
    return;
  }
  draw_through(seq, incoming);
  const std::uint32_t distance = seq - highest_;
  while (lookahead_head_ < lookahead_.size() &&
         lookahead_[lookahead_head_].first - highest_ <= distance) {
    const auto [number, word] = lookahead_[lookahead_head_++];
    if (number == seq && encrypted) {
      continue;  // the packet's own word, used
    }
    outstanding_.emplace(number, word);
  }
  if (lookahead_head_ == lookahead_.size()) {
    lookahead_.clear();
    lookahead_head_ = 0;
  } else if (lookahead_head_ * 2 >= lookahead_.size()) {
    lookahead_.erase(lookahead_.begin(),
                     lookahead_.begin() + static_cast<std::ptrdiff_t>(lookahead_head_));
    lookahead_head_ = 0;
  }
  highest_ = seq;
}

void SequenceWindow::add_nakked(std::uint32_t seq, std::optional<std::uint32_t> word,
                                CryptoSystem& incoming) {
  if (seq == 0 || outstanding_.contains(seq) || seq_newer(seq, highest_)) {
    return;
  }
  outstanding_.emplace(seq, word ? *word : incoming.next());
}

std::vector<std::uint32_t> SequenceWindow::naks(std::size_t limit) const {
  std::vector<std::uint32_t> out;
  out.reserve(std::min(limit, outstanding_.size()));
  for (const auto& [seq, word] : outstanding_) {
    if (out.size() >= limit) {
      break;
    }
    out.push_back(seq);
  }
  return out;
}

}  // namespace ostrel::transport
