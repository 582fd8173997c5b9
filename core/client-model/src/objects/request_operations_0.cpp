// The operations of request kinds 0 to 18.
#include "request_operation_rows.hpp"

namespace ostrel::client_model::request_detail {

template std::span<const RecordOperations> unit_operations<0>();

}  // namespace ostrel::client_model::request_detail
