#include <ostrel/codecs/jpeg.hpp>

#include <ostrel/primitives/log.hpp>

#include <turbojpeg.h>

#include <limits>
#include <memory>
#include <string>

#include <fmt/format.h>

namespace ostrel::codecs::jpeg {

namespace {

// TurboJPEG keeps libjpeg's longjmp error handling inside its own C frames and reports
// every failure as a return code, so no C++ frame is ever unwound by the library.
struct HandleCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

std::string error_text(void* handle) {
  const char* text = tjGetErrorStr2(handle);
  return text == nullptr ? std::string("unknown decoder error") : std::string(text);
}

// Components of a colour space; 0 when the library does not say.
int components_of(int colourspace) {
  switch (colourspace) {
    case TJCS_GRAY:
      return 1;
    case TJCS_RGB:
    case TJCS_YCbCr:
      return 3;
    case TJCS_CMYK:
    case TJCS_YCCK:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

std::expected<Picture, RenderError> decode(std::span<const std::uint8_t> data) {
  Handle handle(tjInitDecompress());
  if (!handle) {
    return std::unexpected(RenderError::jpeg("header: " + error_text(nullptr)));
  }
  // TurboJPEG takes an unsigned long size; a stream longer than that cannot be one we made
  // room for anyway.
  if (data.size() > std::numeric_limits<unsigned long>::max()) {
    return std::unexpected(RenderError::jpeg("header: stream too long"));
  }
  const auto size = static_cast<unsigned long>(data.size());
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colourspace = -1;
  if (tjDecompressHeader3(handle.get(), data.data(), size, &width, &height, &subsampling,
                          &colourspace) != 0) {
    return std::unexpected(RenderError::jpeg("header: " + error_text(handle.get())));
  }
  // The library in use has no pixel limit of its own; the header check keeps a hostile
  // stream from asking for a huge picture.
  if (width <= 0 || height <= 0 || static_cast<std::uint32_t>(width) > kMaxSide ||
      static_cast<std::uint32_t>(height) > kMaxSide) {
    return std::unexpected(RenderError::jpeg(fmt::format(
        "header: picture is {}x{}; at most {}x{} is accepted", width, height, kMaxSide, kMaxSide)));
  }
  if (colourspace < 0) {
    return std::unexpected(RenderError::jpeg("no colourspace after header decode"));
  }
  const int components = components_of(colourspace);
  if (components != 3) {
    return std::unexpected(
        RenderError::jpeg(fmt::format("JPGChannels == {}; the client accepts only 3", components)));
  }

  Picture picture;
  picture.width = static_cast<std::uint32_t>(width);
  picture.height = static_cast<std::uint32_t>(height);
  const std::size_t expected = std::size_t{picture.width} * picture.height * 3;
  picture.pixels.assign(expected, 0);
  if (tjDecompress2(handle.get(), data.data(), size, picture.pixels.data(), width, 0, height,
                    TJPF_BGR, 0) != 0) {
    // A warning (corrupt but complete data, such as stray bytes between markers) still
    // leaves a whole picture; only a fatal error loses it.
    if (tjGetErrorCode(handle.get()) != TJERR_WARNING) {
      return std::unexpected(RenderError::jpeg(error_text(handle.get())));
    }
    primitives::log::warn("ostrel::codecs", "jpeg decoded with a warning: {}",
                          error_text(handle.get()));
  }
  if (picture.width == 0 || picture.height == 0) {
    return std::unexpected(RenderError::jpeg("no dimensions after decode"));
  }
  if (picture.pixels.size() != expected) {
    return std::unexpected(RenderError::jpeg(
        fmt::format("decoder produced {} bytes; {} expected for {}x{} BGR", picture.pixels.size(),
                    expected, picture.width, picture.height)));
  }
  return picture;
}

}  // namespace ostrel::codecs::jpeg
