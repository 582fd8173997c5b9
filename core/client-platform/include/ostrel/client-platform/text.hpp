#pragma once

// The host's own text encoding: the active code page of the host, Windows-1252 in this client,
// through which the model converts the text the served game sends and expects. The object
// stream installs a fresh one into its model whenever it is made or clears a session. The
// chat-log file of "@log" is the model's own `FileChatLog`.

#include <ostrel/primitives/text.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::client_model {
class World;
}

namespace ostrel::client_platform {

class HostAcp final : public primitives::HostEncoding {
 public:
  static constexpr std::uint32_t kDefaultCodePage = 1252;

  // "HostAcp { selector: .., conversion: ChatConversion { .. } }".
  std::string form() const override;
  std::optional<primitives::cp1252::Bytes> narrow(std::u16string_view units) const override;
  std::optional<std::u16string> widen(primitives::cp1252::ByteView bytes) const override;
  // `selector`, or 1252 when it is 0.
  std::uint32_t acp() const override;
  primitives::cp1252::Bytes english_ws_field(std::u16string_view units) const override;

  // The code page number; 0 means the default.
  std::uint32_t selector = 0;
  // The code page of the chat conversions.
  primitives::ChatConversion conversion;
};

// Makes one default `HostAcp` and shares it into both host-encoding slots of the model (the
// chat state's conversion and the chat scroll's encoding), releasing what was there.
void install(client_model::World& world);

}  // namespace ostrel::client_platform
