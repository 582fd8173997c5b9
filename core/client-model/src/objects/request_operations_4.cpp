// The operations of request kinds 76 to 94.
#include "request_operation_rows.hpp"

namespace ostrel::client_model::request_detail {

template std::span<const RecordOperations> unit_operations<4>();

}  // namespace ostrel::client_model::request_detail
