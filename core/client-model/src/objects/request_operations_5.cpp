// The operations of request kinds 95 to 113.
#include "request_operation_rows.hpp"

namespace ostrel::client_model::request_detail {

template std::span<const RecordOperations> unit_operations<5>();

}  // namespace ostrel::client_model::request_detail
