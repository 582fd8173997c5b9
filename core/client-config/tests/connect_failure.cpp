#include <ostrel/client-config/connect_failure.hpp>
#include <ostrel/client-config/corestrings.hpp>
#include <ostrel/client-config/trace.hpp>
#include <ostrel/dat/store.hpp>
#include <ostrel/primitives/log.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "dat_builder.hpp"
#include "table_bytes.hpp"
#include "temp_folder.hpp"

namespace ostrel::client_config {
namespace {

namespace fs = std::filesystem;
using assets::test::Bytes;
using primitives::DataId;
using transport::NetErrorCode;

constexpr std::uint32_t kRoot = 0x25000000;
constexpr std::uint32_t kSecond = 0x25000004;
constexpr std::uint32_t kTable = 0x23000007;

Bytes did_mapper(std::uint32_t id,
                 const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ids) {
  Bytes b;
  b.u32(id).u8(0).compressed(static_cast<std::uint32_t>(ids.size()));
  for (const auto& [key, value] : ids) {
    b.u32(key).u32(value);
  }
  b.u8(0).compressed(0);
  b.u8(0).compressed(0);
  b.u8(0).compressed(0);
  return b;
}

struct Row {
  std::uint32_t id = 0;
  std::vector<std::u16string> strings;
  std::vector<std::uint32_t> variables;
};

Bytes string_table(std::uint32_t id, const std::vector<Row>& rows) {
  Bytes b;
  b.u32(id).u32(1).u8(0).compressed(static_cast<std::uint32_t>(rows.size()));
  for (const auto& row : rows) {
    b.u32(row.id).u32(id).u32(static_cast<std::uint32_t>(row.strings.size()));
    for (const auto& text : row.strings) {
      b.archive_wstring(text);
    }
    b.u32(static_cast<std::uint32_t>(row.variables.size()));
    for (const auto variable : row.variables) {
      b.u32(variable);
    }
    b.u8(0);
  }
  return b;
}

// A modern data folder written by the test: the mapper records in the portal container and
// the given records in the local-language one.
class DataFolder {
 public:
  explicit DataFolder(const std::vector<std::pair<std::uint32_t, Bytes>>& portal,
                      const std::vector<std::pair<std::uint32_t, Bytes>>& local) {
    write("client_portal.dat", portal, 1024);
    write("client_cell_1.dat", {}, 256);
    write("client_local_English.dat", local, 1024);
    write("client_highres.dat", {}, 1024);
  }

  dat::RetailDatStore open() const {
    auto store = dat::RetailDatStore::open_dir(folder_.path());
    EXPECT_TRUE(store) << store.error().message();
    return std::move(*store);
  }

 private:
  void write(const std::string& name, const std::vector<std::pair<std::uint32_t, Bytes>>& records,
             std::uint32_t block) {
    dattest::RawDat dat(dattest::Era::Modern, block);
    for (const auto& [id, bytes] : records) {
      dat.add(id, bytes.data);
    }
    dat.finish();
    dat.save(folder_ / name);
  }

  configtest::TempFolder folder_;
};

std::vector<std::pair<std::uint32_t, Bytes>> mappers() {
  return {{kRoot, did_mapper(kRoot, {{4, kSecond}})},
          {kSecond, did_mapper(kSecond, {{8, kTable}})}};
}

std::string expected_text(std::string_view inner, std::uint32_t table, std::uint32_t string_id) {
  // The table id padded with blanks, the string id with zeros.
  std::string table_hex = fmt::format("{:X}", table);
  table_hex.insert(0, 8 - std::min<std::size_t>(8, table_hex.size()), ' ');
  std::string id_hex = fmt::format("{:X}", string_id);
  id_hex.insert(0, 8 - std::min<std::size_t>(8, id_hex.size()), '0');
  return "Failed to establish connection to the server: " + std::string(inner) + " (0x" +
         table_hex + ":0x" + id_hex + ")";
}

std::string could_not_render(std::uint32_t table, std::uint32_t string_id, int reason) {
  std::string table_hex = fmt::format("{:X}", table);
  table_hex.insert(0, 8 - table_hex.size(), '0');
  std::string id_hex = fmt::format("{:X}", string_id);
  id_hex.insert(0, 8 - id_hex.size(), '0');
  return "<could not render string: table 0x" + table_hex + " token 0x" + id_hex +
         ". Reason = " + std::to_string(reason) + ">";
}

TEST(ConnectFailure, NoStringTable) {
  const DataFolder folder({}, {});
  const auto store = folder.open();
  const auto code = NetErrorCode::ClientTimedOutServer;
  const auto failure = connect_failure::connect_failure(code, store);
  const auto id = transport::string_id(code);
  EXPECT_EQ(failure.title, "Game Error");
  EXPECT_EQ(failure.style, 0x00050010U);
  EXPECT_FALSE(failure.shown);
  EXPECT_EQ(failure.code, code);
  EXPECT_EQ(failure.text, expected_text(could_not_render(0, id, 3), 0, id));
  EXPECT_EQ(failure.text.substr(0, 56), "Failed to establish connection to the server: <could not");
  EXPECT_NE(failure.text.find("(0x       0:0x"), std::string::npos) << failure.text;
}

TEST(ConnectFailure, RowsOfAWrittenTable) {
  const auto code = NetErrorCode::ServerFull;
  const auto id = transport::string_id(code);
  const auto other = transport::string_id(NetErrorCode::CantBind);
  const auto with_variables = transport::string_id(NetErrorCode::SecondLogon);
  const auto empty = transport::string_id(NetErrorCode::Generic);
  const DataFolder folder(mappers(),
                          {{kTable, string_table(kTable, {
                                                             {id, {u"The server is full\\q"}, {}},
                                                             {with_variables, {u"%s"}, {0x2A}},
                                                             {empty, {}, {}},
                                                         })}});
  const auto store = folder.open();

  const auto plain = connect_failure::connect_failure(code, store);
  EXPECT_EQ(plain.text, expected_text("(The server is full\")", kTable, id));

  const auto variables = connect_failure::connect_failure(NetErrorCode::SecondLogon, store);
  EXPECT_EQ(variables.text,
            expected_text(could_not_render(kTable, with_variables, 6), kTable, with_variables));

  const auto no_string = connect_failure::connect_failure(NetErrorCode::Generic, store);
  EXPECT_EQ(no_string.text, expected_text(could_not_render(kTable, empty, 2), kTable, empty));

  const auto missing = connect_failure::connect_failure(NetErrorCode::CantBind, store);
  EXPECT_EQ(missing.text, expected_text(could_not_render(kTable, other, 2), kTable, other));
}

TEST(ConnectFailure, UnreadableTable) {
  auto damaged = string_table(kTable, {{1, {u"x"}, {}}});
  damaged.data.resize(damaged.data.size() - 2);
  const DataFolder folder(mappers(), {{kTable, damaged}});
  const auto store = folder.open();
  const auto row = connect_failure::resolve_row(store, 8, 1);
  EXPECT_EQ(row.table, DataId{kTable});
  EXPECT_EQ(row.result, connect_failure::RowResult(std::uint32_t{3}));
  // A mapper that names a table the data files do not hold.
  const DataFolder absent(mappers(), {});
  const auto none = connect_failure::resolve_row(absent.open(), 8, 1);
  EXPECT_EQ(none.table, DataId{kTable});
  EXPECT_EQ(none.result, connect_failure::RowResult(std::uint32_t{3}));
}

TEST(CoreStrings, TextsAndPlaceholders) {
  using corestrings::display_string;
  EXPECT_EQ(display_string(205), "You can only run the game from the launcher program.");
  EXPECT_EQ(display_string(11), "Game Error");
  const std::vector<std::string_view> one{"portal.dat"};
  EXPECT_EQ(display_string(202, one), "Can't find the local data file 'portal.dat'.");
  EXPECT_EQ(display_string(202), "Can't find the local data file '%1'.");
  const std::vector<std::string_view> three{"a", "b", "c"};
  EXPECT_EQ(display_string(206, three), "The data file 'a' appears to be corrupted!");
  EXPECT_EQ(display_string(9999, three),
            "<corestrings.dll not found. Tried to print stringID 9999>");
  // Each replacement works on the result of the one before.
  const std::vector<std::string_view> chained{"%2", "x"};
  EXPECT_EQ(display_string(202, chained), "Can't find the local data file 'x'.");
  for (const std::uint32_t id : {1U, 2U, 3U, 12U, 13U, 127U, 201U, 203U, 204U, 207U}) {
    EXPECT_EQ(display_string(id).find("corestrings.dll"), std::string::npos) << id;
  }
}

TEST(Trace, HexAtItsLimits) {
  const std::vector<std::uint8_t> two{0x0A, 0xFF};
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::size_t limit;
    std::string_view text;
  };
  const std::vector<Case> cases{
      {two, 1, "0a.."}, {two, 2, "0aff"}, {two, 9, "0aff"},
      {two, 0, ".."},   {{}, 0, ""},      {{}, 4, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trace::hex(c.bytes, c.limit), c.text) << c.limit;
  }
}

TEST(Trace, ChecksFollowTheLogFilter) {
  namespace log = primitives::log;
  log::install([](log::Level, std::string_view, std::string_view) {},
               [](log::Level level, std::string_view target) {
                 return level <= log::Level::Debug && target != trace::kNoticeTarget.name();
               });
  EXPECT_TRUE(trace::raise());
  EXPECT_TRUE(trace::net());
  EXPECT_TRUE(trace::camera());
  EXPECT_FALSE(trace::notice());
  log::install([](log::Level, std::string_view, std::string_view) {},
               [](log::Level level, std::string_view) { return level <= log::Level::Info; });
  EXPECT_FALSE(trace::raise());
  EXPECT_FALSE(trace::net());
  log::install(nullptr, nullptr);
  EXPECT_FALSE(trace::camera());
}

}  // namespace
}  // namespace ostrel::client_config
