#include <ostrel/assets/decode.hpp>

namespace ostrel::assets {

AssetResult<void> check_consumed(const dat::Cursor& cursor) {
  if (cursor.pos < cursor.len) {
    return std::unexpected(dat::DatError::trailing(cursor.len - cursor.pos));
  }
  if (cursor.pos > cursor.len) {
    return std::unexpected(dat::DatError::overrun(cursor.pos - cursor.len));
  }
  return {};
}

}  // namespace ostrel::assets
