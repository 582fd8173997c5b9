// The senders of request kinds 95 to 113.
#include "request_row_bodies.hpp"

namespace ostrel::client_link::request_detail {

template std::span<const SendRow> unit_rows<5>();

}  // namespace ostrel::client_link::request_detail
