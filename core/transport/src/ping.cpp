#include <ostrel/transport/ping.hpp>

#include <algorithm>

#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::transport {

namespace {

constexpr std::array<std::uint8_t, 4> kMagic{'K', 'C', 'S', 'P'};
constexpr std::uint8_t kHello = 0x01;
constexpr std::uint8_t kAsk = 0x02;
constexpr std::uint8_t kTokenReply = 0x81;
constexpr std::uint8_t kStatusReply = 0x82;
constexpr std::size_t kHeadSize = 22;

std::vector<std::uint8_t> request(std::uint8_t kind) {
  std::vector<std::uint8_t> out(kStatusRequestSize, 0);
  std::copy(kMagic.begin(), kMagic.end(), out.begin());
  out[16] = 0xFF;
  out[17] = 0xFF;
  out[20] = kind;
  out[21] = 1;
  return out;
}

bool head_is(std::span<const std::uint8_t> b, std::uint8_t kind) {
  return b.size() >= kHeadSize && std::equal(kMagic.begin(), kMagic.end(), b.begin()) &&
         b[16] == 0xFF && b[17] == 0xFF && b[20] == kind;
}

// A cursor that refuses to read past the end.
class Cursor {
 public:
  Cursor(std::span<const std::uint8_t> b, std::size_t at) : b_(b), at_(at) {}

  std::optional<std::uint8_t> u8() {
    if (at_ + 1 > b_.size()) {
      return std::nullopt;
    }
    return b_[at_++];
  }
  std::optional<std::uint16_t> u16() {
    if (at_ + 2 > b_.size()) {
      return std::nullopt;
    }
    const std::uint16_t v = primitives::le::u16(b_, at_);
    at_ += 2;
    return v;
  }
  std::optional<std::span<const std::uint8_t>> take(std::size_t n) {
    if (n > b_.size() - at_) {
      return std::nullopt;
    }
    auto out = b_.subspan(at_, n);
    at_ += n;
    return out;
  }
  std::optional<std::string> text8() {
    auto n = u8();
    if (!n) {
      return std::nullopt;
    }
    auto raw = take(*n);
    if (!raw) {
      return std::nullopt;
    }
    return status_ping::decode_utf8_lossy(*raw);
  }

 private:
  std::span<const std::uint8_t> b_;
  std::size_t at_;
};

void append_replacement(std::string& out) {
  out += "\xEF\xBF\xBD";
}

}  // namespace

namespace status_ping {

std::vector<std::uint8_t> hello() {
  return request(kHello);
}

std::vector<std::uint8_t> ask(const StatusToken& token) {
  auto out = request(kAsk);
  primitives::le::put_u32(out.data() + 22, token.word);
  std::copy(token.bytes.begin(), token.bytes.end(), out.begin() + 26);
  return out;
}

std::optional<StatusToken> parse_token_reply(std::span<const std::uint8_t> b) {
  if (!head_is(b, kTokenReply) || b.size() < 42) {
    return std::nullopt;
  }
  StatusToken token;
  token.word = primitives::le::u32(b, 22);
  std::copy_n(b.begin() + 26, 16, token.bytes.begin());
  return token;
}

std::string decode_utf8_lossy(std::span<const std::uint8_t> b) {
  std::string out;
  std::size_t i = 0;
  while (i < b.size()) {
    const std::uint8_t lead = b[i];
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    std::size_t need = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2;
      low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
      high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3;
      low = lead == 0xF0 ? 0x90 : 0x80;
      high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
      append_replacement(out);
      ++i;
      continue;
    }
    // The longest valid start of a sequence becomes one replacement character.
    std::size_t j = i + 1;
    std::size_t got = 0;
    while (got < need && j < b.size()) {
      const std::uint8_t c = b[j];
      const std::uint8_t lo = got == 0 ? low : 0x80;
      const std::uint8_t hi = got == 0 ? high : 0xBF;
      if (c < lo || c > hi) {
        break;
      }
      ++j;
      ++got;
    }
    if (got == need) {
      out.append(reinterpret_cast<const char*>(b.data() + i), need + 1);
    } else {
      append_replacement(out);
    }
    i = j;
  }
  return out;
}

}  // namespace status_ping

std::optional<StatusReply> StatusReply::parse(std::span<const std::uint8_t> b) {
  if (!head_is(b, kStatusReply) || b.size() < 25) {
    return std::nullopt;
  }
  StatusReply r;
  r.version = b[21];
  r.state_code = b[22];
  switch (r.state_code) {
    case 1:
      r.state = 0;
      break;
    case 2:
      r.state = 1;
      break;
    case 3:
      r.state = 2;
      break;
    default:
      r.state = 3;
      break;
  }
  r.count = primitives::le::u16(b, 23);
  Cursor c(b, 25);
  auto name = c.text8();
  if (!name) {
    return std::nullopt;
  }
  r.name = std::move(*name);
  auto tag = c.u16();
  auto tag_len = tag ? c.u8() : std::nullopt;
  auto tagged = tag_len ? c.take(*tag_len) : std::nullopt;
  if (!tagged) {
    return std::nullopt;
  }
  r.tag = *tag;
  r.tagged.assign(tagged->begin(), tagged->end());
  for (std::string* text : {&r.text2, &r.text3, &r.text4}) {
    auto t = c.text8();
    if (!t) {
      return std::nullopt;
    }
    *text = std::move(*t);
  }
  if (r.version >= 2) {
    auto n = c.u16();
    auto raw = n ? c.take(*n) : std::nullopt;
    if (!raw) {
      return std::nullopt;
    }
    r.long_text = status_ping::decode_utf8_lossy(*raw);
  }
  return r;
}

std::vector<std::uint8_t> StatusPing::current() const {
  return phase_ == Phase::Ask ? status_ping::ask(token_) : status_ping::hello();
}

std::vector<std::uint8_t> StatusPing::start(primitives::LocalTime now) {
  phase_ = Phase::Hello;
  sent_ = 1;
  last_send_ = now.value;
  reply_.reset();
  return status_ping::hello();
}

std::optional<std::vector<std::uint8_t>> StatusPing::on_datagram(
    std::span<const std::uint8_t> bytes, primitives::LocalTime now) {
  if (phase_ == Phase::Hello) {
    if (auto token = status_ping::parse_token_reply(bytes)) {
      token_ = *token;
      phase_ = Phase::Ask;
      sent_ = 1;
      last_send_ = now.value;
      return status_ping::ask(token_);
    }
  } else if (phase_ == Phase::Ask) {
    if (auto reply = StatusReply::parse(bytes)) {
      reply_ = std::move(*reply);
      phase_ = Phase::Answered;
    }
  }
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> StatusPing::tick(primitives::LocalTime now) {
  if (finished() || now.value - last_send_ < retry_interval_) {
    return std::nullopt;
  }
  if (sent_ >= attempts_) {
    phase_ = Phase::Failed;
    return std::nullopt;
  }
  ++sent_;
  last_send_ = now.value;
  return current();
}

void write_form(std::string& out, const StatusToken& t) {
  primitives::RecordForm(out, "StatusToken")
      .raw_field("word", primitives::hex(t.word, 8))
      .field("bytes", t.bytes)
      .end();
}

void write_form(std::string& out, const StatusReply& r) {
  primitives::RecordForm(out, "StatusReply")
      .field("version", r.version)
      .field("state_code", r.state_code)
      .field("state", r.state)
      .field("count", r.count)
      .field("name", r.name)
      .field("tag", r.tag)
      .field("tagged", r.tagged)
      .field("text2", r.text2)
      .field("text3", r.text3)
      .field("text4", r.text4)
      .field("long_text", r.long_text)
      .end();
}

}  // namespace ostrel::transport
