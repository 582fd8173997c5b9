#include <ostrel/dat/inflate.hpp>
#include <ostrel/primitives/le.hpp>

#include <zlib.h>

#include <climits>

namespace ostrel::dat::inflate {

DatResult<std::vector<std::uint8_t>> decompress_ddd_record(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 20) {
    return std::unexpected(DatError::compressed_short(bytes.size()));
  }
  const std::uint32_t declared = primitives::le::u32(bytes, 0);
  if (declared > kMaxDeclared) {
    return std::unexpected(DatError::compressed_too_large(declared));
  }
  return inflate_zlib(bytes.subspan(4), declared);
}

DatResult<std::vector<std::uint8_t>> inflate_zlib(std::span<const std::uint8_t> stream,
                                                  std::uint32_t declared) {
  if (stream.empty()) {
    return std::unexpected(DatError::malformed("an empty zlib stream"));
  }
  if (stream.size() == 1) {
    return std::unexpected(DatError::malformed("a one-byte zlib stream"));
  }
  const std::uint8_t cmf = stream[0];
  const std::uint8_t flg = stream[1];
  if ((cmf & 0x0F) != 8) {
    return std::unexpected(DatError::malformed("the zlib compression method is not deflate"));
  }
  if ((cmf & 0x80) != 0) {
    return std::unexpected(DatError::malformed("a zlib window above 32 KiB"));
  }
  if ((cmf * 256 + flg) % 31 != 0) {
    return std::unexpected(DatError::malformed("the zlib header check fails"));
  }
  if ((flg & 0x20) != 0) {
    return std::unexpected(DatError::malformed("a zlib preset dictionary, which no sender uses"));
  }
  if (stream.size() < 6) {
    return std::unexpected(DatError::malformed("a zlib stream with no room for its checksum"));
  }
  auto output = inflate_raw(stream.subspan(2), declared);
  if (!output) {
    return output;
  }
  if (output->size() != declared) {
    return std::unexpected(DatError::inflated_size(output->size(), declared));
  }
  const std::size_t tail = stream.size() - 4;
  const std::uint32_t expected = (static_cast<std::uint32_t>(stream[tail]) << 24) |
                                 (static_cast<std::uint32_t>(stream[tail + 1]) << 16) |
                                 (static_cast<std::uint32_t>(stream[tail + 2]) << 8) |
                                 static_cast<std::uint32_t>(stream[tail + 3]);
  uLong sum = adler32(0L, Z_NULL, 0);
  std::size_t at = 0;
  while (at < output->size()) {
    const std::size_t piece = std::min<std::size_t>(output->size() - at, UINT_MAX);
    sum = adler32(sum, output->data() + at, static_cast<uInt>(piece));
    at += piece;
  }
  if (static_cast<std::uint32_t>(sum) != expected) {
    return std::unexpected(DatError::malformed("the zlib adler-32 does not match"));
  }
  return output;
}

DatResult<std::vector<std::uint8_t>> inflate_raw(std::span<const std::uint8_t> data,
                                                 std::uint32_t max_length) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) {
    return std::unexpected(DatError::malformed("a malformed deflate stream"));
  }
  // One byte beyond the maximum tells a stream that would expand past it from one that ends
  // exactly there.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(max_length) + 1);
  std::size_t input_at = 0;
  std::size_t output_at = 0;
  int status = Z_OK;
  while (true) {
    const std::size_t in_piece = std::min<std::size_t>(data.size() - input_at, UINT_MAX);
    const std::size_t out_piece = std::min<std::size_t>(out.size() - output_at, UINT_MAX);
    z.next_in = const_cast<Bytef*>(data.data() + input_at);
    z.avail_in = static_cast<uInt>(in_piece);
    z.next_out = out.data() + output_at;
    z.avail_out = static_cast<uInt>(out_piece);
    status = ::inflate(&z, Z_NO_FLUSH);
    input_at += in_piece - z.avail_in;
    output_at += out_piece - z.avail_out;
    if (status == Z_STREAM_END || output_at > max_length) {
      break;
    }
    if (status == Z_OK && (z.avail_in > 0 || input_at < data.size()) && output_at < out.size()) {
      continue;
    }
    break;
  }
  inflateEnd(&z);
  if (output_at > max_length) {
    return std::unexpected(DatError::malformed("the stream expands past the declared length"));
  }
  if (status == Z_STREAM_END) {
    out.resize(output_at);
    return out;
  }
  if (status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_MEM_ERROR ||
      status == Z_STREAM_ERROR) {
    return std::unexpected(DatError::malformed("a malformed deflate stream"));
  }
  // Z_OK or Z_BUF_ERROR with the input used up: the data stopped before the final block.
  return std::unexpected(DatError::malformed("the stream ends before its final block"));
}

}  // namespace ostrel::dat::inflate
