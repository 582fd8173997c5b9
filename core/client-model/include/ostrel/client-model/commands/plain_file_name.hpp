#pragma once

// Files the player names in a typed command (the chat log of @log, the scripts of
// @loadfile) are looked for only inside one folder that the runtime gives. A plain file name
// keeps a typed name there: it cannot name a folder, climb out of one or pick a hidden file.

#include <string_view>

namespace ostrel::client_model {

// Not empty; no "/" or "\", no ".." anywhere, no "." at the start, no control characters.
bool is_plain_file_name(std::string_view name);

}  // namespace ostrel::client_model
