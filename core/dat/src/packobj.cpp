#include <ostrel/dat/archive.hpp>
#include <ostrel/dat/packobj.hpp>

#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/try.hpp>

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
  auto word = OSTREL_TRY(cursor.u32());
  HashHeader header;
  header.count = word & 0xFFFF;
  header.buckets = word >> 16;
  if (header.count != 0 && header.buckets == 0) {
    return std::unexpected(DatError::hash_count(0, header.count));
  }
  return header;
}

}  // namespace packobj

namespace archive {

DatResult<HashHeader> intrusive_hash_list_header(Cursor& cursor) {
  auto buckets = OSTREL_TRY(cursor.compressed_u32());
  auto count = OSTREL_TRY(cursor.compressed_u32());
  return HashHeader{buckets, count, std::nullopt};
}

DatResult<HashHeader> intrusive_hash_table_header(Cursor& cursor) {
  auto index = OSTREL_TRY(cursor.u8());
  if (index >= BUCKET_SIZES.size()) {
    return std::unexpected(DatError::bucket_index(index));
  }
  auto count = OSTREL_TRY(cursor.compressed_u32());
  return HashHeader{BUCKET_SIZES[index], count, index};
}

}  // namespace archive

}  // namespace ostrel::dat
