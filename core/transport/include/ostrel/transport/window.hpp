#pragma once

// The receive side's assignment of incoming key words to sequence numbers, which arrive out
// of order while the key stream can only be read in order.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <ostrel/transport/header.hpp>
#include <ostrel/transport/isaac.hpp>

namespace ostrel::transport {

// x is newer than y when (x - y) mod 2^32 lies in 1 .. 2^31 - 1.
constexpr bool seq_newer(std::uint32_t x, std::uint32_t y) {
  const std::uint32_t d = x - y;
  return d >= 1 && d <= 0x7FFFFFFFu;
}
// The same comparison for the 16-bit counters.
constexpr bool seq16_newer(std::uint16_t x, std::uint16_t y) {
  const std::uint16_t d = static_cast<std::uint16_t>(x - y);
  return d >= 1 && d <= 0x7FFF;
}

// Why a well-formed packet was refused by its connection. The values are the codes the
// network driver reports for them.
enum class RejectReason : std::uint8_t {
  NoConnection = 1,              // a sequenced packet for a connection without recipient id
  TooFarAhead = 6,               // more than 0x7FFF numbers ahead of the highest
  TooManyOutstanding = 7,        // more than 40000 numbers waiting for a resend
  NoKeyForOldPacket = 8,         // an encrypted number that is no longer outstanding
  EncryptedWithoutSequence = 9,  // an encrypted packet with sequence number 0
  ChecksumMismatch = 10,
};

std::string_view name(RejectReason reason);
std::string message(RejectReason reason);
void write_form(std::string& out, RejectReason reason);

inline constexpr std::uint32_t kMaxAhead = 0x7FFF;
inline constexpr std::size_t kMaxOutstanding = 40000;

// What a packet's sequence number entitles it to before its checksum is known.
struct SeqClaim {
  std::optional<std::uint32_t> key;  // the word to check an encrypted packet with
  bool newer = false;                // the number is newer than the highest accepted
};

class SequenceWindow {
 public:
  std::uint32_t highest() const { return highest_; }
  // Numbers skipped or failed, each with the key word reserved for it.
  const std::map<std::uint32_t, std::uint32_t>& outstanding() const { return outstanding_; }
  // Key words drawn for numbers newer than the highest but not yet committed.
  std::size_t lookahead() const { return lookahead_.size() - lookahead_head_; }

  // The key word a packet with nonzero seq_ is to be checked with, or why it is refused.
  // Nothing is committed: words for numbers ahead of the window are drawn into a look-ahead
  // cache keyed by number, so a forged or corrupt packet cannot reserve numbers or consume
  // an old packet's key.
  std::expected<SeqClaim, RejectReason> process_new_seq_num(const ProtoHeader& header,
                                                            CryptoSystem& incoming);

  // Moves the window for a packet whose checksum matched: its old number leaves the
  // outstanding set, or the numbers it skipped become outstanding (its own too when it is
  // unencrypted) and it becomes the highest.
  void commit(const ProtoHeader& header, CryptoSystem& incoming);

  // Keeps `seq` outstanding with the word its check used, or with a fresh word when it used
  // none. A number ahead of the window keeps the word it has in the look-ahead cache.
  void add_nakked(std::uint32_t seq, std::optional<std::uint32_t> word, CryptoSystem& incoming);

  // The peer cannot resend it: forget the number and its word.
  void remove_outstanding(std::uint32_t seq) { outstanding_.erase(seq); }

  // Up to `limit` outstanding numbers, ascending.
  std::vector<std::uint32_t> naks(std::size_t limit) const;

 private:
  // The word reserved for `seq`, newer than highest_, drawing words up to it if needed.
  std::uint32_t lookahead_word(std::uint32_t seq, CryptoSystem& incoming);
  void draw_through(std::uint32_t seq, CryptoSystem& incoming);

  std::uint32_t highest_ = 0;
  std::map<std::uint32_t, std::uint32_t> outstanding_;
  // (number, word) for numbers newer than highest_, in sequence order; drawn_through_ is the
  // last number a word was considered for (numbers outstanding already and 0 get none).
  // The cache is one flat array: entries leave at the front by moving lookahead_head_, and
  // the array is compacted once half of it has left.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> lookahead_;
  std::size_t lookahead_head_ = 0;
  std::uint32_t drawn_through_ = 0;
};

}  // namespace ostrel::transport
