// The operations of request kinds 57 to 75.
#include "request_operation_rows.hpp"

namespace ostrel::client_model::request_detail {

template std::span<const RecordOperations> unit_operations<3>();

}  // namespace ostrel::client_model::request_detail
