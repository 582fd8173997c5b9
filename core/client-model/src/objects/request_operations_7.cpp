// The operations of request kinds 133 to 150.
#include "request_operation_rows.hpp"

namespace ostrel::client_model::request_detail {

template std::span<const RecordOperations> unit_operations<7>();

}  // namespace ostrel::client_model::request_detail
