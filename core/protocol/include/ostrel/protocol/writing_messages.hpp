#pragma once

// Books and writing messages: the server opens a book with its pages, answers page requests
// and reports page changes; the client asks for books and pages, adds, changes and deletes
// pages and sets inscriptions; the server answers an inscription query. A page's fourth word
// is either a version marker (0xFFFF0000 plus the version) or the text-included flag itself.

#include <optional>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::protocol {

using primitives::ObjectId;

struct PageData {
  ObjectId author_id;
  std::string author_name;
  std::string author_account;
  std::optional<std::uint16_t> version;
  std::int32_t text_included = 0;
  std::int32_t ignore_author = 0;
  std::optional<std::string> page_text;

  static Result<PageData> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const PageData&) const = default;
};

struct PageDataList {
  std::int32_t max_num_pages = 0;
  std::int32_t max_num_chars_per_page = 0;
  std::vector<PageData> pages;

  static Result<PageDataList> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const PageDataList&) const = default;
};

struct WritingBookData {
  static constexpr std::uint32_t OPCODE = 0x00AA;
  ObjectId book_id;

  static Result<WritingBookData> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const WritingBookData&) const = default;
};

struct WritingBookModifyPage {
  static constexpr std::uint32_t OPCODE = 0x00AB;
  ObjectId book_id;
  std::uint32_t page = 0;
  std::string text;

  static Result<WritingBookModifyPage> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const WritingBookModifyPage&) const = default;
};

struct WritingBookAddPage {
  static constexpr std::uint32_t OPCODE = 0x00AC;
  ObjectId book_id;

  static Result<WritingBookAddPage> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const WritingBookAddPage&) const = default;
};

struct WritingBookDeletePage {
  static constexpr std::uint32_t OPCODE = 0x00AD;
  ObjectId book_id;
  std::uint32_t page = 0;

  static Result<WritingBookDeletePage> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const WritingBookDeletePage&) const = default;
};

struct WritingBookPageData {
  static constexpr std::uint32_t OPCODE = 0x00AE;
  ObjectId book_id;
  std::uint32_t page = 0;

  static Result<WritingBookPageData> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const WritingBookPageData&) const = default;
};

struct WritingBookOpen {
  static constexpr std::uint32_t OPCODE = 0x00B4;
  ObjectId book_id;
  std::uint32_t max_num_pages = 0;
  PageDataList pages;
  std::string inscription;
  ObjectId scribe_id;
  std::string scribe_name;

  static Result<WritingBookOpen> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const WritingBookOpen&) const = default;
};

struct WritingBookModifyPageResponse {
  static constexpr std::uint32_t OPCODE = 0x00B5;
  ObjectId book_id;
  std::uint32_t page_number = 0;
  std::int32_t success = 0;

  static Result<WritingBookModifyPageResponse> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const WritingBookModifyPageResponse&) const = default;
};

struct WritingBookAddPageResponse {
  static constexpr std::uint32_t OPCODE = 0x00B6;
  ObjectId book_id;
  std::uint32_t page_number = 0;
  std::int32_t success = 0;

  static Result<WritingBookAddPageResponse> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const WritingBookAddPageResponse&) const = default;
};

struct WritingBookDeletePageResponse {
  static constexpr std::uint32_t OPCODE = 0x00B7;
  ObjectId book_id;
  std::uint32_t page_number = 0;
  std::int32_t success = 0;

  static Result<WritingBookDeletePageResponse> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const WritingBookDeletePageResponse&) const = default;
};

struct BookPageDataResponse {
  static constexpr std::uint32_t OPCODE = 0x00B8;
  ObjectId object_id;
  std::uint32_t page = 0;
  PageData data;

  static Result<BookPageDataResponse> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const BookPageDataResponse&) const = default;
};

struct WritingSetInscription {
  static constexpr std::uint32_t OPCODE = 0x00BF;
  ObjectId object_id;
  std::string text;

  static Result<WritingSetInscription> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const WritingSetInscription&) const = default;
};

struct ItemGetInscriptionResponse {
  static constexpr std::uint32_t OPCODE = 0x00C3;
  ObjectId object;
  std::uint32_t unknown = 0;
  std::string inscription;
  std::string scribe_name;
  std::string scribe_account;

  static Result<ItemGetInscriptionResponse> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ItemGetInscriptionResponse&) const = default;
};

void write_form(std::string& out, const PageData& value);
void write_form(std::string& out, const PageDataList& value);
void write_form(std::string& out, const WritingBookData& value);
void write_form(std::string& out, const WritingBookModifyPage& value);
void write_form(std::string& out, const WritingBookAddPage& value);
void write_form(std::string& out, const WritingBookDeletePage& value);
void write_form(std::string& out, const WritingBookPageData& value);
void write_form(std::string& out, const WritingBookOpen& value);
void write_form(std::string& out, const WritingBookModifyPageResponse& value);
void write_form(std::string& out, const WritingBookAddPageResponse& value);
void write_form(std::string& out, const WritingBookDeletePageResponse& value);
void write_form(std::string& out, const BookPageDataResponse& value);
void write_form(std::string& out, const WritingSetInscription& value);
void write_form(std::string& out, const ItemGetInscriptionResponse& value);

}  // namespace ostrel::protocol
