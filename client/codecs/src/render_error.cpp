#include <ostrel/codecs/render_error.hpp>

#include <ostrel/codecs/block_bc.hpp>

#include <ostrel/primitives/record_form.hpp>

#include <fmt/format.h>

namespace ostrel::codecs {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

// The form of a buffer shorter than a block picture's sides need.
template <class Short>
void short_form(std::string& out, std::string_view name, const Short& e) {
  primitives::RecordForm(out, name)
      .field("format", e.format)
      .field("width", e.width)
      .field("height", e.height)
      .field("needed", e.needed)
      .field("given", e.given)
      .end();
}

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
          [](const ShortPixels& e) {
            return fmt::format("a picture of {}x{} needs {} bytes", e.width, e.height, e.needed);
          },
          [](const ShortBlocks& e) {
            return fmt::format("{} {}x{} needs {} bytes", name(e.format), e.width, e.height,
                               e.needed);
          },
          [](const CursorTooLarge& e) {
            return fmt::format("a cursor cannot be {}x{}: the largest is 32x32", e.width, e.height);
          },
          [](const CursorTooFewPixels& e) {
            return fmt::format("a cursor of {}x{} needs {} pixels; {} given", e.width, e.height,
                               std::uint64_t{e.width} * e.height, e.have);
          },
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
          [&](const RenderError::ShortPixels& e) { short_form(out, "ShortPixels", e); },
          [&](const RenderError::ShortBlocks& e) { short_form(out, "ShortBlocks", e); },
          [&](const RenderError::CursorTooLarge& e) {
            RecordForm(out, "CursorTooLarge")
                .field("width", e.width)
                .field("height", e.height)
                .end();
          },
          [&](const RenderError::CursorTooFewPixels& e) {
            RecordForm(out, "CursorTooFewPixels")
                .field("width", e.width)
                .field("height", e.height)
                .field("have", e.have)
                .end();
          },
      },
      error.value);
}

}  // namespace ostrel::codecs
