#include <ostrel/codecs/jpeg.hpp>

#include <ostrel/codecs/log_targets.hpp>
#include <ostrel/primitives/log.hpp>

// jpeglib.h needs FILE and size_t declared first.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <string>

#include <jpeglib.h>

#include <fmt/format.h>

namespace ostrel::codecs::jpeg {

namespace {

// A progressive stream may carry any number of scans, and each one passes over the whole
// picture; real pictures have about ten. The limit keeps a hostile stream's cost bounded.
constexpr int kMaxScans = 100;

// The library reports a fatal error by calling error_exit, which must not return. Ours
// longjmps back into the function that armed `jump`. Every function that arms it (the
// protected_* ones below) holds only trivially destructible locals and is the direct caller
// of the library, so the jump skips no C++ frame with a destructor, and no C++ exception
// ever travels through the library's C frames.
struct Session {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
  char warning[JMSG_LENGTH_MAX] = {};
  bool created = false;
  bool scan_limit = false;
  long warnings = 0;
};

Session* session_of(j_common_ptr info) {
  return static_cast<Session*>(info->client_data);
}

void on_fatal(j_common_ptr info) {
  Session* session = session_of(info);
  (*info->err->format_message)(info, session->message);
  std::longjmp(session->jump, 1);
}

// Warnings (corrupt but decodable data) are counted, not printed; trace messages dropped.
void on_message(j_common_ptr info, int level) {
  if (level >= 0) {
    return;
  }
  Session* session = session_of(info);
  if (session->warnings++ == 0) {
    (*info->err->format_message)(info, session->warning);
  }
}

void on_progress(j_common_ptr info) {
  Session* session = session_of(info);
  if (session->info.input_scan_number > kMaxScans) {
    session->scan_limit = true;
    std::snprintf(session->message, sizeof session->message, "stream has more than %d scans",
                  kMaxScans);
    std::longjmp(session->jump, 1);
  }
}

bool protected_read_header(Session& session, const std::uint8_t* data, unsigned long size) {
  if (setjmp(session.jump) != 0) {
    return false;
  }
  session.info.err = jpeg_std_error(&session.errors);
  session.errors.error_exit = on_fatal;
  session.errors.emit_message = on_message;
  session.info.client_data = &session;
  jpeg_create_decompress(&session.info);
  session.created = true;
  session.progress.progress_monitor = on_progress;
  session.info.progress = &session.progress;
  jpeg_mem_src(&session.info, data, size);
  jpeg_read_header(&session.info, TRUE);
  return true;
}

bool protected_start(Session& session) {
  if (setjmp(session.jump) != 0) {
    return false;
  }
  session.info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&session.info);
  return true;
}

bool protected_read_lines(Session& session, std::uint8_t* pixels, std::size_t pitch) {
  if (setjmp(session.jump) != 0) {
    return false;
  }
  while (session.info.output_scanline < session.info.output_height) {
    JSAMPROW row = pixels + std::size_t{session.info.output_scanline} * pitch;
    if (jpeg_read_scanlines(&session.info, &row, 1) != 1) {
      // The memory source never suspends; a line that does not come is a broken stream.
      std::snprintf(session.message, sizeof session.message, "decoder stopped at line %u",
                    session.info.output_scanline);
      return false;
    }
  }
  return true;
}

// The number of components of the stream's colour space; for a colour space the library
// leaves open, the stream's own count.
int components_of(const jpeg_decompress_struct& info) {
  switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
      return 1;
    case JCS_RGB:
    case JCS_YCbCr:
      return 3;
    case JCS_CMYK:
    case JCS_YCCK:
      return 4;
    default:
      return info.num_components;
  }
}

struct Closer {
  Session& session;
  ~Closer() {
    if (session.created) {
      jpeg_destroy_decompress(&session.info);
    }
  }
};

}  // namespace

std::expected<Picture, RenderError> decode(std::span<const std::uint8_t> data) {
  if (data.size() > std::numeric_limits<unsigned long>::max()) {
    return std::unexpected(RenderError::jpeg("header: stream too long"));
  }
  Session session;
  Closer closer{session};
  if (!protected_read_header(session, data.data(), static_cast<unsigned long>(data.size()))) {
    return std::unexpected(RenderError::jpeg(std::string("header: ") + session.message));
  }
  const jpeg_decompress_struct& info = session.info;
  // Refused from the header, before any pixel memory is taken.
  if (info.image_width > kMaxSide || info.image_height > kMaxSide) {
    return std::unexpected(
        RenderError::jpeg(fmt::format("header: picture is {}x{}; at most {}x{} is accepted",
                                      info.image_width, info.image_height, kMaxSide, kMaxSide)));
  }
  if (info.jpeg_color_space == JCS_UNKNOWN && info.num_components == 0) {
    return std::unexpected(RenderError::jpeg("no colourspace after header decode"));
  }
  const int components = components_of(info);
  if (components != 3) {
    return std::unexpected(
        RenderError::jpeg(fmt::format("JPGChannels == {}; the client accepts only 3", components)));
  }
  if (!protected_start(session)) {
    return std::unexpected(RenderError::jpeg(session.message));
  }
  if (info.output_width == 0 || info.output_height == 0) {
    return std::unexpected(RenderError::jpeg("no dimensions after decode"));
  }
  Picture picture;
  picture.width = info.output_width;
  picture.height = info.output_height;
  const std::size_t pitch =
      std::size_t{picture.width} * static_cast<std::size_t>(info.output_components);
  const std::size_t expected = std::size_t{picture.width} * picture.height * 3;
  if (pitch * picture.height != expected) {
    return std::unexpected(RenderError::jpeg(
        fmt::format("decoder produced {} bytes; {} expected for {}x{} BGR", pitch * picture.height,
                    expected, picture.width, picture.height)));
  }
  picture.pixels.assign(expected, 0);
  if (!protected_read_lines(session, picture.pixels.data(), pitch)) {
    return std::unexpected(RenderError::jpeg(session.message));
  }
  if (session.warnings > 0) {
    primitives::log::warn(log_targets::kCodecs, "jpeg decoded with {} warnings, the first: {}",
                          session.warnings, session.warning);
  }
  return picture;
}

}  // namespace ostrel::codecs::jpeg
