#include <ostrel/protocol/writing_messages.hpp>

#include "message_fields.hpp"

namespace ostrel::protocol {

using primitives::RecordForm;

Result<PageDataList> PageDataList::read(Reader& reader) {
  return fields::read_as<PageDataList>(reader, [](PageDataList& m) {
    return std::tie(m.max_num_pages, m.max_num_chars_per_page, m.pages);
  });
}
Result<void> PageDataList::write(Writer& writer) const {
  return fields::put_all(writer, max_num_pages, max_num_chars_per_page, pages);
}

Result<WritingBookData> WritingBookData::read(Reader& reader) {
  return fields::read_as<WritingBookData>(reader,
                                          [](WritingBookData& m) { return std::tie(m.book_id); });
}
Result<void> WritingBookData::write(Writer& writer) const {
  return fields::put_all(writer, book_id);
}

Result<WritingBookModifyPage> WritingBookModifyPage::read(Reader& reader) {
  return fields::read_as<WritingBookModifyPage>(
      reader, [](WritingBookModifyPage& m) { return std::tie(m.book_id, m.page, m.text); });
}
Result<void> WritingBookModifyPage::write(Writer& writer) const {
  return fields::put_all(writer, book_id, page, text);
}

Result<WritingBookAddPage> WritingBookAddPage::read(Reader& reader) {
  return fields::read_as<WritingBookAddPage>(
      reader, [](WritingBookAddPage& m) { return std::tie(m.book_id); });
}
Result<void> WritingBookAddPage::write(Writer& writer) const {
  return fields::put_all(writer, book_id);
}

Result<WritingBookDeletePage> WritingBookDeletePage::read(Reader& reader) {
  return fields::read_as<WritingBookDeletePage>(
      reader, [](WritingBookDeletePage& m) { return std::tie(m.book_id, m.page); });
}
Result<void> WritingBookDeletePage::write(Writer& writer) const {
  return fields::put_all(writer, book_id, page);
}

Result<WritingBookPageData> WritingBookPageData::read(Reader& reader) {
  return fields::read_as<WritingBookPageData>(
      reader, [](WritingBookPageData& m) { return std::tie(m.book_id, m.page); });
}
Result<void> WritingBookPageData::write(Writer& writer) const {
  return fields::put_all(writer, book_id, page);
}

Result<WritingBookOpen> WritingBookOpen::read(Reader& reader) {
  return fields::read_as<WritingBookOpen>(reader, [](WritingBookOpen& m) {
    return std::tie(m.book_id, m.max_num_pages, m.pages, m.inscription, m.scribe_id, m.scribe_name);
  });
}
Result<void> WritingBookOpen::write(Writer& writer) const {
  return fields::put_all(writer, book_id, max_num_pages, pages, inscription, scribe_id,
                         scribe_name);
}

Result<WritingBookModifyPageResponse> WritingBookModifyPageResponse::read(Reader& reader) {
  return fields::read_as<WritingBookModifyPageResponse>(
      reader, [](WritingBookModifyPageResponse& m) {
        return std::tie(m.book_id, m.page_number, m.success);
      });
}
Result<void> WritingBookModifyPageResponse::write(Writer& writer) const {
  return fields::put_all(writer, book_id, page_number, success);
}

Result<WritingBookAddPageResponse> WritingBookAddPageResponse::read(Reader& reader) {
  return fields::read_as<WritingBookAddPageResponse>(reader, [](WritingBookAddPageResponse& m) {
    return std::tie(m.book_id, m.page_number, m.success);
  });
}
Result<void> WritingBookAddPageResponse::write(Writer& writer) const {
  return fields::put_all(writer, book_id, page_number, success);
}

Result<WritingBookDeletePageResponse> WritingBookDeletePageResponse::read(Reader& reader) {
  return fields::read_as<WritingBookDeletePageResponse>(
      reader, [](WritingBookDeletePageResponse& m) {
        return std::tie(m.book_id, m.page_number, m.success);
      });
}
Result<void> WritingBookDeletePageResponse::write(Writer& writer) const {
  return fields::put_all(writer, book_id, page_number, success);
}

Result<BookPageDataResponse> BookPageDataResponse::read(Reader& reader) {
  return fields::read_as<BookPageDataResponse>(
      reader, [](BookPageDataResponse& m) { return std::tie(m.object_id, m.page, m.data); });
}
Result<void> BookPageDataResponse::write(Writer& writer) const {
  return fields::put_all(writer, object_id, page, data);
}

Result<WritingSetInscription> WritingSetInscription::read(Reader& reader) {
  return fields::read_as<WritingSetInscription>(
      reader, [](WritingSetInscription& m) { return std::tie(m.object_id, m.text); });
}
Result<void> WritingSetInscription::write(Writer& writer) const {
  return fields::put_all(writer, object_id, text);
}

Result<ItemGetInscriptionResponse> ItemGetInscriptionResponse::read(Reader& reader) {
  return fields::read_as<ItemGetInscriptionResponse>(reader, [](ItemGetInscriptionResponse& m) {
    return std::tie(m.object, m.unknown, m.inscription, m.scribe_name, m.scribe_account);
  });
}
Result<void> ItemGetInscriptionResponse::write(Writer& writer) const {
  return fields::put_all(writer, object, unknown, inscription, scribe_name, scribe_account);
}

void write_form(std::string& out, const PageData& v) {
  RecordForm(out, "PageData")
      .field("author_id", v.author_id)
      .field("author_name", v.author_name)
      .field("author_account", v.author_account)
      .field("version", v.version)
      .field("text_included", v.text_included)
      .field("ignore_author", v.ignore_author)
      .field("page_text", v.page_text)
      .end();
}

void write_form(std::string& out, const PageDataList& v) {
  RecordForm(out, "PageDataList")
      .field("max_num_pages", v.max_num_pages)
      .field("max_num_chars_per_page", v.max_num_chars_per_page)
      .field("pages", v.pages)
      .end();
}

void write_form(std::string& out, const WritingBookData& v) {
  RecordForm(out, "WritingBookData").field("book_id", v.book_id).end();
}

void write_form(std::string& out, const WritingBookModifyPage& v) {
  RecordForm(out, "WritingBookModifyPage")
      .field("book_id", v.book_id)
      .field("page", v.page)
      .field("text", v.text)
      .end();
}

void write_form(std::string& out, const WritingBookAddPage& v) {
  RecordForm(out, "WritingBookAddPage").field("book_id", v.book_id).end();
}

void write_form(std::string& out, const WritingBookDeletePage& v) {
  RecordForm(out, "WritingBookDeletePage").field("book_id", v.book_id).field("page", v.page).end();
}

void write_form(std::string& out, const WritingBookPageData& v) {
  RecordForm(out, "WritingBookPageData").field("book_id", v.book_id).field("page", v.page).end();
}

void write_form(std::string& out, const WritingBookOpen& v) {
  RecordForm(out, "WritingBookOpen")
      .field("book_id", v.book_id)
      .field("max_num_pages", v.max_num_pages)
      .field("pages", v.pages)
      .field("inscription", v.inscription)
      .field("scribe_id", v.scribe_id)
      .field("scribe_name", v.scribe_name)
      .end();
}

void write_form(std::string& out, const WritingBookModifyPageResponse& v) {
  RecordForm(out, "WritingBookModifyPageResponse")
      .field("book_id", v.book_id)
      .field("page_number", v.page_number)
      .field("success", v.success)
      .end();
}

void write_form(std::string& out, const WritingBookAddPageResponse& v) {
  RecordForm(out, "WritingBookAddPageResponse")
      .field("book_id", v.book_id)
      .field("page_number", v.page_number)
      .field("success", v.success)
      .end();
}

void write_form(std::string& out, const WritingBookDeletePageResponse& v) {
  RecordForm(out, "WritingBookDeletePageResponse")
      .field("book_id", v.book_id)
      .field("page_number", v.page_number)
      .field("success", v.success)
      .end();
}

void write_form(std::string& out, const BookPageDataResponse& v) {
  RecordForm(out, "BookPageDataResponse")
      .field("object_id", v.object_id)
      .field("page", v.page)
      .field("data", v.data)
      .end();
}

void write_form(std::string& out, const WritingSetInscription& v) {
  RecordForm(out, "WritingSetInscription")
      .field("object_id", v.object_id)
      .field("text", v.text)
      .end();
}

void write_form(std::string& out, const ItemGetInscriptionResponse& v) {
  RecordForm(out, "ItemGetInscriptionResponse")
      .field("object", v.object)
      .field("unknown", v.unknown)
      .field("inscription", v.inscription)
      .field("scribe_name", v.scribe_name)
      .field("scribe_account", v.scribe_account)
      .end();
}

namespace {

// A fourth word at or above this is a version marker, not the text-included flag.
constexpr std::uint32_t kVersionMarker = 0xFFFF0000;
// The one version whose pages carry their two flags.
constexpr std::uint16_t kFlaggedVersion = 2;

}  // namespace

Result<PageData> PageData::read(Reader& reader) {
  PageData m;
  std::uint32_t marker = 0;
  OSTREL_TRY_VOID(fields::get_all(reader, m.author_id, m.author_name, m.author_account, marker));
  if (marker >= kVersionMarker) {
    m.version = static_cast<std::uint16_t>(marker & 0xFFFF);
    if (*m.version == kFlaggedVersion) {
      OSTREL_TRY_VOID(fields::get_all(reader, m.text_included, m.ignore_author));
    } else {
      m.text_included = 1;
    }
  } else {
    m.text_included = static_cast<std::int32_t>(marker);
  }
  if (m.text_included != 0) {
    std::string text;
    OSTREL_TRY_VOID(fields::get(reader, text));
    m.page_text = std::move(text);
  }
  return m;
}

Result<void> PageData::write(Writer& writer) const {
  if (text_included != 0 && !page_text) {
    return std::unexpected(
        MessageError::unencodable("page text", "textIncluded is set but no text is present"));
  }
  // Without a version the flag itself is the marker word; a flag that looks like a marker
  // would read back as a version and lose the page, so it is refused.
  if (!version && static_cast<std::uint32_t>(text_included) >= kVersionMarker) {
    return std::unexpected(MessageError::unencodable(
        "page text_included", "a flag of 0xFFFF0000 or more reads back as a version marker"));
  }
  OSTREL_TRY_VOID(fields::put_all(writer, author_id, author_name, author_account));
  if (version) {
    writer.u32(kVersionMarker + *version);
    if (*version == kFlaggedVersion) {
      writer.i32(text_included);
      writer.i32(ignore_author);
    }
  } else {
    writer.i32(text_included);
  }
  if (text_included != 0) {
    return fields::put(writer, *page_text);
  }
  return {};
}

}  // namespace ostrel::protocol
