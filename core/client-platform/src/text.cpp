#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/client-platform/text.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <memory>

namespace ostrel::client_platform {

std::string HostAcp::form() const {
  std::string out;
  primitives::RecordForm(out, "HostAcp")
      .field("selector", selector)
      .field("conversion", conversion)
      .end();
  return out;
}

std::optional<primitives::cp1252::Bytes> HostAcp::narrow(std::u16string_view units) const {
  auto narrowed = conversion.to_spstring(units);
  if (!narrowed) {
    return std::nullopt;
  }
  return std::move(narrowed->bytes);
}

std::optional<std::u16string> HostAcp::widen(primitives::cp1252::ByteView bytes) const {
  auto widened = conversion.to_wpstring(bytes);
  if (!widened) {
    return std::nullopt;
  }
  return std::move(*widened);
}

std::uint32_t HostAcp::acp() const {
  return selector == 0 ? kDefaultCodePage : selector;
}

primitives::cp1252::Bytes HostAcp::english_ws_field(std::u16string_view units) const {
  return primitives::english_ws_field(units);
}

void install(client_model::World& world) {
  auto encoding = std::make_shared<const HostAcp>();
  world.chat.text_conversion = encoding;
  world.scroll.encoding.encoding = std::move(encoding);
}

}  // namespace ostrel::client_platform
