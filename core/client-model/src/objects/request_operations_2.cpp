// The operations of request kinds 38 to 56.
#include "request_operation_rows.hpp"

namespace ostrel::client_model::request_detail {

template std::span<const RecordOperations> unit_operations<2>();

}  // namespace ostrel::client_model::request_detail
