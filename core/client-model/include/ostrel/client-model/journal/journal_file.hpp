#pragma once

// The journal's text file: its format, and loading and saving it so that the player's file
// is never lost. Only a missing file counts as an empty journal; a file that cannot be read,
// is not valid UTF-8 or does not parse is an error, and the store then keeps it read-only.
// A UTF-8 byte-order mark is accepted. A save writes a temporary file beside the journal and
// renames it over the old one, so a failed save leaves the old file whole.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <ostrel/client-model/journal/journal_store.hpp>

namespace ostrel::client_model::journal {

// The pages in the journal text format.
std::string save_pages_text(const std::vector<JournalPage>& pages);
// The pages of a journal text; an error when a line before the first page is not "<NEWP>".
std::expected<std::vector<JournalPage>, JournalFileError> parse_pages(std::string_view text);

// Reads the journal file of the identity.
JournalLoadResult load_file(const JournalIdentity& identity);
// Writes the journal file of the identity, creating its folder when missing.
std::expected<void, JournalFileError> save_file(const JournalIdentity& identity,
                                                const std::vector<JournalPage>& pages);

// What carrying out the store's file requests gave: the lines for the chat scroll, each
// with its chat type.
struct ServiceLine {
  std::string text;
  std::uint32_t chat_type = 0;
  bool operator==(const ServiceLine&) const = default;
};

// Takes the store's whole request queue and carries out each request in order.
std::vector<ServiceLine> serve_io(JournalStore& store);

}  // namespace ostrel::client_model::journal
