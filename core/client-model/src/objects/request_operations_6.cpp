// The operations of request kinds 114 to 132.
#include "request_operation_rows.hpp"

namespace ostrel::client_model::request_detail {

template std::span<const RecordOperations> unit_operations<6>();

}  // namespace ostrel::client_model::request_detail
