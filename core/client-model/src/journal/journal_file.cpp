#include <ostrel/client-model/journal/journal_file.hpp>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include <ostrel/client-model/log_targets.hpp>
#include <ostrel/primitives/float_text.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/utf8.hpp>

#include <unistd.h>

namespace ostrel::client_model::journal {

namespace {

constexpr auto kLogTarget = log_targets::kJournal;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A line of a single-line field cannot hold a line break: it would end the field and start
// a line that reads back as another tag.
std::string one_line(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  return out;
}

bool is_word_end(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view next_word(std::string_view rest) {
  std::size_t start = 0;
  while (start < rest.size() && (rest[start] == ' ' || rest[start] == '\t')) {
    ++start;
  }
  std::size_t end = start;
  while (end < rest.size() && !is_word_end(rest[end])) {
    ++end;
  }
  return rest.substr(start, end - start);
}

template <class T>
void read_unsigned(std::string_view word, T& field) {
  if (word.starts_with('+')) {
    word.remove_prefix(1);
  }
  T value{};
  auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (!word.empty() && ec == std::errc() && ptr == word.data() + word.size()) {
    field = value;
  }
}

void read_double(std::string_view word, double& field) {
  if (word.starts_with('+')) {
    word.remove_prefix(1);
  }
  if (const auto value = primitives::read_double(word)) {
    field = *value;
  }
}

std::string text_value(std::string_view rest) {
  // The value follows the tag and one separating character.
  return rest.empty() ? std::string() : std::string(rest.substr(1));
}

}  // namespace

std::string save_pages_text(const std::vector<JournalPage>& pages) {
  std::string out;
  for (const auto& page : pages) {
    std::string notes = page.notes;
    for (char& c : notes) {
      if (c == '\n') {
        c = '\t';
      }
    }
    out += "<NEWP>\n";
    out += fmt::format("<LABE> {}\n", one_line(page.label));
    out += fmt::format("<TITL> {}\n", one_line(page.title));
    out += fmt::format("<NOTE> {}\n", notes);
    out += fmt::format("<DAYS> {}\n", page.days);
    out += fmt::format("<HOUR> {}\n", page.hours);
    out += fmt::format("<MINU> {}\n", page.minutes);
    out += fmt::format("<LOC?> {}\n", page.location_set ? "TRUE" : "FALSE");
    out += fmt::format("<LOCX> {:.6f}\n", page.ew);
    out += fmt::format("<LOCY> {:.6f}\n", page.ns);
    out += fmt::format("<TIM?> {}\n", page.timer_running ? "TRUE" : "FALSE");
    if (page.made != 0) {
      out += fmt::format("<MADE> {}\n", page.made);
    }
    if (page.edited != 0) {
      out += fmt::format("<EDIT> {}\n", page.edited);
    }
    if (!page.from.empty()) {
      out += fmt::format("<FROM> {}\n", one_line(page.from));
    }
    out += fmt::format("<TIME> {:.6f}\n\n", page.timer_stamp);
  }
  return out;
}

std::expected<std::vector<JournalPage>, JournalFileError> parse_pages(std::string_view text) {
  std::vector<JournalPage> pages;
  std::size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    std::size_t start = 0;
    while (start < line.size() && is_word_end(line[start])) {
      ++start;
    }
    line = line.substr(start);
    if (line.empty()) {
      continue;
    }
    std::size_t tag_end = 0;
    while (tag_end < line.size() && !is_word_end(line[tag_end])) {
      ++tag_end;
    }
    const std::string_view tag = line.substr(0, tag_end);
    const std::string_view rest = line.substr(tag_end);
    if (tag == "<NEWP>") {
      JournalPage page;
      page.page_number = static_cast<std::uint32_t>(pages.size() + 1);
      pages.push_back(std::move(page));
      continue;
    }
    if (pages.empty()) {
      return std::unexpected(
          JournalFileError{JournalFileError::Kind::Parse,
                           fmt::format("line {} comes before the first page", line_number)});
    }
    JournalPage& page = pages.back();
    if (tag == "<LABE>") {
      page.label = text_value(rest);
    } else if (tag == "<TITL>") {
      page.title = text_value(rest);
    } else if (tag == "<FROM>") {
      page.from = text_value(rest);
    } else if (tag == "<NOTE>") {
      page.notes = text_value(rest);
      for (char& c : page.notes) {
        if (c == '\t') {
          c = '\n';
        }
      }
    } else if (tag == "<DAYS>") {
      read_unsigned(next_word(rest), page.days);
    } else if (tag == "<HOUR>") {
      read_unsigned(next_word(rest), page.hours);
    } else if (tag == "<MINU>") {
      read_unsigned(next_word(rest), page.minutes);
    } else if (tag == "<MADE>") {
      read_unsigned(next_word(rest), page.made);
    } else if (tag == "<EDIT>") {
      read_unsigned(next_word(rest), page.edited);
    } else if (tag == "<LOCX>") {
      read_double(next_word(rest), page.ew);
    } else if (tag == "<LOCY>") {
      read_double(next_word(rest), page.ns);
    } else if (tag == "<TIME>") {
      read_double(next_word(rest), page.timer_stamp);
    } else if (tag == "<LOC?>") {
      page.location_set = next_word(rest) == "TRUE";
    } else if (tag == "<TIM?>") {
      page.timer_running = next_word(rest) == "TRUE";
    }
  }
  return pages;
}

JournalLoadResult load_file(const JournalIdentity& identity) {
  const auto path = identity.client_path();
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) {
    return std::vector<JournalPage>{};
  }
  if (error) {
    return std::unexpected(JournalFileError{JournalFileError::Kind::Read, error.message()});
  }
  if (status.type() != std::filesystem::file_type::regular) {
    return std::unexpected(JournalFileError{JournalFileError::Kind::Read, "it is not a file"});
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::unexpected(JournalFileError{JournalFileError::Kind::Read, std::strerror(errno)});
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    return std::unexpected(JournalFileError{JournalFileError::Kind::Read, "a read failed"});
  }
  std::string_view view = text;
  if (view.starts_with(kByteOrderMark)) {
    view.remove_prefix(kByteOrderMark.size());
  }
  if (!primitives::utf8::is_valid(view)) {
    return std::unexpected(
        JournalFileError{JournalFileError::Kind::Parse, "the text is not valid UTF-8"});
  }
  return parse_pages(view);
}

std::expected<void, JournalFileError> save_file(const JournalIdentity& identity,
                                                const std::vector<JournalPage>& pages) {
  const auto path = identity.client_path();
  auto failure = [](std::string reason) {
    return std::unexpected(JournalFileError{JournalFileError::Kind::Write, std::move(reason)});
  };
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) {
    return failure(error.message());
  }
  auto temporary = path;
  temporary += ".saving";
  const std::string text = save_pages_text(pages);
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    return failure(std::strerror(errno));
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
                       std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
  const int write_errno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::filesystem::remove(temporary, error);
    return failure(std::strerror(write_errno != 0 ? write_errno : EIO));
  }
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return failure(error.message());
  }
  return {};
}

std::vector<ServiceLine> serve_io(JournalStore& store) {
  std::vector<ServiceLine> lines;
  std::vector<JournalIo> requests = std::exchange(store.io, {});
  for (auto& request : requests) {
    if (auto* load = std::get_if<client_contract::journal_io::Load>(&request)) {
      JournalLoadResult result = load_file(load->identity);
      if (result) {
        ++store.state.page_loads;
      }
      if (store.complete_load(load->identity, load->generation, load->revision,
                              std::move(result))) {
        lines.push_back(ServiceLine{std::string(kJournalLoadProblemLine), 26});
        lines.push_back(ServiceLine{std::string(kJournalReadOnlyLine), 26});
      }
      continue;
    }
    auto& save = std::get<client_contract::journal_io::Save>(request);
    if (store.read_only && store.identity && *store.identity == save.identity) {
      continue;
    }
    auto saved = save_file(save.identity, save.pages);
    if (saved) {
      ++store.state.page_saves;
    } else {
      primitives::log::error(kLogTarget, "the journal could not be saved: {}",
                             saved.error().reason);
      lines.push_back(ServiceLine{
          fmt::format("Your journal could not be saved: {}", saved.error().message()), 26});
    }
  }
  return lines;
}

}  // namespace ostrel::client_model::journal
