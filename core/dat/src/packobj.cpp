#include <ostrel/dat/archive.hpp>
#include <ostrel/dat/packobj.hpp>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::dat {

void write_form(std::string& out, const HashHeader& header) {
  primitives::RecordForm(out, "HashHeader")
      .field("buckets", header.buckets)
      .field("count", header.count)
      .field("bucket_size_index", header.bucket_size_index)
      .end();
}

namespace packobj {

DatResult<HashHeader> packable_hash_table_header(Cursor& cursor) {
  auto word = cursor.u32();
  if (!word) {
    return std::unexpected(word.error());
  }
  HashHeader header;
  header.count = *word & 0xFFFF;
  header.buckets = *word >> 16;
  if (header.count != 0 && header.buckets == 0) {
    return std::unexpected(DatError::hash_count(0, header.count));
  }
  return header;
}

}  // namespace packobj

namespace archive {

DatResult<HashHeader> intrusive_hash_list_header(Cursor& cursor) {
  auto buckets = cursor.compressed_u32();
  if (!buckets) {
    return std::unexpected(buckets.error());
  }
  auto count = cursor.compressed_u32();
  if (!count) {
    return std::unexpected(count.error());
  }
  return HashHeader{*buckets, *count, std::nullopt};
}

DatResult<HashHeader> intrusive_hash_table_header(Cursor& cursor) {
  auto index = cursor.u8();
  if (!index) {
    return std::unexpected(index.error());
  }
  if (*index >= BUCKET_SIZES.size()) {
    return std::unexpected(DatError::bucket_index(*index));
  }
  auto count = cursor.compressed_u32();
  if (!count) {
    return std::unexpected(count.error());
  }
  return HashHeader{BUCKET_SIZES[*index], *count, *index};
}

}  // namespace archive

}  // namespace ostrel::dat
