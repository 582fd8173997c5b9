// The senders of request kinds 57 to 75.
#include "request_row_bodies.hpp"

namespace ostrel::client_link::request_detail {

template std::span<const SendRow> unit_rows<3>();

}  // namespace ostrel::client_link::request_detail
