// The senders of request kinds 76 to 94.
#include "request_row_bodies.hpp"

namespace ostrel::client_link::request_detail {

template std::span<const SendRow> unit_rows<4>();

}  // namespace ostrel::client_link::request_detail
