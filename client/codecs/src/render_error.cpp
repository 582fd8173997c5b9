#include <ostrel/codecs/render_error.hpp>

#include <ostrel/primitives/record_form.hpp>

#include <fmt/format.h>

namespace ostrel::codecs {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

}  // namespace

std::string RenderError::message() const {
  return std::visit(
      Overloaded{
          [](const UnsupportedPixelFormat& e) {
            return fmt::format("unsupported pixel format {}", display(e.format));
          },
          [](const ShortSource& e) {
            return fmt::format("source data is {} bytes; {} are needed for {}x{} {}", e.have,
                               e.needed, e.width, e.height, display(e.format));
          },
          [](const BadDimensions& e) {
            return fmt::format("bad dimensions {}x{}: {}", e.width, e.height, e.reason);
          },
          [](const Jpeg& e) { return fmt::format("jpeg decode failed: {}", e.text); },
          [](const UnsupportedTexture& e) { return fmt::format("unsupported: {}", e.text); },
      },
      value);
}

void write_form(std::string& out, const RenderError& error) {
  using primitives::RecordForm;
  std::visit(
      Overloaded{
          [&](const RenderError::UnsupportedPixelFormat& e) {
            primitives::write_wrapped(out, "UnsupportedPixelFormat", e.format);
          },
          [&](const RenderError::ShortSource& e) {
            RecordForm(out, "ShortSource")
                .field("format", e.format)
                .field("needed", e.needed)
                .field("have", e.have)
                .field("width", e.width)
                .field("height", e.height)
                .end();
          },
          [&](const RenderError::BadDimensions& e) {
            RecordForm(out, "BadDimensions")
                .field("reason", e.reason)
                .field("width", e.width)
                .field("height", e.height)
                .end();
          },
          [&](const RenderError::Jpeg& e) { primitives::write_wrapped(out, "Jpeg", e.text); },
          [&](const RenderError::UnsupportedTexture& e) {
            primitives::write_wrapped(out, "UnsupportedTexture", e.text);
          },
      },
      error.value);
}

}  // namespace ostrel::codecs
