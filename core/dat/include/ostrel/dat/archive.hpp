#pragma once

// The headers of the game's intrusive hash lists and tables.

#include <ostrel/dat/cursor.hpp>
#include <ostrel/dat/packobj.hpp>

#include <array>
#include <cstdint>

namespace ostrel::dat {

// The bucket counts an intrusive hash table's bucket-size index selects.
inline constexpr std::array<std::uint32_t, 23> BUCKET_SIZES{
    11,     23,      47,      89,      191,      383,      761,      1531,
    3067,   6143,    12281,   24571,   49139,    98299,    196597,   393209,
    786431, 1572853, 3145721, 6291449, 12582893, 25165813, 50331599,
};

namespace archive {

// Buckets then count, both compressed.
DatResult<HashHeader> intrusive_hash_list_header(Cursor& cursor);
// A u8 bucket-size index (below 23), then a compressed count.
DatResult<HashHeader> intrusive_hash_table_header(Cursor& cursor);

}  // namespace archive

}  // namespace ostrel::dat
