// The operations of request kinds 19 to 37.
#include "request_operation_rows.hpp"

namespace ostrel::client_model::request_detail {

template std::span<const RecordOperations> unit_operations<1>();

}  // namespace ostrel::client_model::request_detail
