#include "fixtures.hpp"

#include <ostrel/launch/datset.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

namespace ostrel::launch {
namespace {

using launchtest::classic_container;
using launchtest::modern_container;
using launchtest::TempFolder;
using launchtest::write_bytes;
namespace fs = std::filesystem;

constexpr std::uint32_t kHiFi = dat::kHighResSubset;

void modern_folder(const TempFolder& folder, std::string local = "client_local_English.dat",
                   bool highres = false) {
  write_bytes(folder / "client_portal.dat", modern_container(1, 0, 2072));
  write_bytes(folder / "client_cell_1.dat", modern_container(2, 1, 982));
  write_bytes(folder / local, modern_container(3, 1, 994));
  if (highres) {
    write_bytes(folder / "client_highres.dat", modern_container(1, kHiFi, 497));
  }
}

std::string refusal(Layout layout, const fs::path& path) {
  auto checked = datset::check_folder(layout, path, "eor");
  EXPECT_FALSE(checked.has_value());
  return checked ? std::string() : checked.error().message();
}

TEST(DatSetCheck, ModernFolderWithoutHighResMakesASharedSetOfThreeFiles) {
  TempFolder folder;
  modern_folder(folder);
  auto set = datset::check_folder(Layout::Modern, folder.path(), "eor");
  ASSERT_TRUE(set) << set.error().message();
  EXPECT_EQ(set->id, "eor");
  EXPECT_EQ(set->path, folder.path());
  EXPECT_EQ(set->kind, SetKind::Modern);
  EXPECT_EQ(set->origin, DatOrigin{DatOrigin::Shared{}});
  EXPECT_FALSE(set->created_by_launcher);
  EXPECT_FALSE(set->last_patched_by_server);
  ASSERT_EQ(set->files.size(), 3u);
  EXPECT_EQ(set->files[0].role, DatRole::Portal);
  EXPECT_EQ(set->files[0].iterations, 2072u);
  EXPECT_EQ(set->files[1].file_name, "client_cell_1.dat");
  EXPECT_EQ(set->files[1].iterations, 982u);
  EXPECT_EQ(set->files[2].role, DatRole::Local);
  EXPECT_EQ(set->files[2].iterations, 994u);
  EXPECT_EQ(set->files[0].size, fs::file_size(folder / "client_portal.dat"));
  EXPECT_FALSE(set->files[0].read_only);
  for (const DatFileState& file : set->files) {
    EXPECT_FALSE(file.error);
  }
}

TEST(DatSetCheck, HighResFileIsTheFourthRecord) {
  TempFolder folder;
  modern_folder(folder, "client_local_English.dat", true);
  auto set = datset::check_folder(Layout::Modern, folder.path(), "eor");
  ASSERT_TRUE(set) << set.error().message();
  ASSERT_EQ(set->files.size(), 4u);
  EXPECT_EQ(set->files[3].role, DatRole::HighRes);
  EXPECT_EQ(set->files[3].iterations, 497u);
}

TEST(DatSetCheck, LowerCaseEnglishFileIsFoundByTheListing) {
  TempFolder folder;
  modern_folder(folder, "client_local_english.dat");
  EXPECT_EQ(datset::local_file_name(folder.path()), "client_local_english.dat");
  auto set = datset::check_folder(Layout::Modern, folder.path(), "eor");
  ASSERT_TRUE(set) << set.error().message();
  EXPECT_EQ(set->files[2].file_name, "client_local_english.dat");
}

TEST(DatSetCheck, AnotherLanguageIsRecordedButTheEnglishFileIsMissing) {
  TempFolder folder;
  modern_folder(folder, "client_local_French.dat");
  const auto files = datset::scan_files(folder.path(), {});
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[2].file_name, "client_local_French.dat");
  EXPECT_EQ(refusal(Layout::Modern, folder.path()),
            folder.path().string() + " holds no client_local_English.dat.");
}

TEST(DatSetCheck, LocalNameFallsBackToEnglish) {
  TempFolder folder;
  write_bytes(folder / "client_local_.dat", {1});  // 17 bytes but nothing between the parts
  write_bytes(folder / "client_local.dat", {1});
  write_bytes(folder / "client_local_x.txt", {1});
  const std::string name = datset::local_file_name(folder.path());
  // "client_local_.dat" is longer than 12 bytes and has both ends, so it is taken.
  EXPECT_EQ(name, "client_local_.dat");
  TempFolder empty;
  EXPECT_EQ(datset::local_file_name(empty.path()), "client_local_English.dat");
  EXPECT_EQ(datset::local_file_name(empty / "absent"), "client_local_English.dat");
  // The English name wins when it can be looked up at all, even as a folder.
  TempFolder with_folder;
  write_bytes(with_folder / "client_local_Spanish.dat", {1});
  fs::create_directory(with_folder / "client_local_English.dat");
  EXPECT_EQ(datset::local_file_name(with_folder.path()), "client_local_English.dat");
}

TEST(DatSetCheck, OlderLayoutKinds) {
  struct Case {
    std::uint32_t portal;
    std::uint32_t cell;
    std::optional<SetKind> kind;
  };
  const Case cases[] = {
      {102, 67, SetKind::Original},
      {2112, 1593, SetKind::Classic},
      {102, 68, std::nullopt},
      {5, 5, std::nullopt},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    write_bytes(folder / "portal.dat", classic_container(false, c.portal));
    write_bytes(folder / "cell.dat", classic_container(true, c.cell));
    auto set = datset::check_folder(Layout::Older, folder.path(), "old");
    if (c.kind) {
      ASSERT_TRUE(set) << set.error().message();
      EXPECT_EQ(set->kind, *c.kind) << c.portal;
      ASSERT_EQ(set->files.size(), 2u);
      EXPECT_EQ(set->files[0].iterations, c.portal);
      EXPECT_EQ(set->files[1].iterations, c.cell);
    } else {
      ASSERT_FALSE(set);
      EXPECT_EQ(set.error().message(),
                fmt::format("{} holds data files Ostrel does not play (portal {}, cell {}). Ostrel "
                            "plays the End of Retail, February 2005 and 1999 Retail CD files.",
                            folder.path().string(), c.portal, c.cell));
      EXPECT_EQ(set.error().kind, LaunchError::Kind::UnknownDats);
    }
  }
}

TEST(DatSetCheck, ModernIterationsOfNoEraAreRefused) {
  TempFolder folder;
  write_bytes(folder / "client_portal.dat", modern_container(1, 0, 2071));
  write_bytes(folder / "client_cell_1.dat", modern_container(2, 1, 982));
  write_bytes(folder / "client_local_English.dat", modern_container(3, 1, 994));
  EXPECT_EQ(refusal(Layout::Modern, folder.path()),
            folder.path().string() +
                " holds data files Ostrel does not play (portal 2071, cell 982). Ostrel plays the "
                "End of Retail, February 2005 and 1999 Retail CD files.");
}

TEST(DatSetCheck, OlderFilesNamedInCapitalsAreMissing) {
  TempFolder folder;
  write_bytes(folder / "PORTAL.DAT", classic_container(false, 102));
  write_bytes(folder / "CELL.DAT", classic_container(true, 67));
  EXPECT_EQ(refusal(Layout::Older, folder.path()),
            folder.path().string() + " holds no portal.dat, cell.dat.");
}

TEST(DatSetCheck, AFolderInPlaceOfAFileIsMissingNotUnreadable) {
  TempFolder folder;
  fs::create_directory(folder / "portal.dat");
  write_bytes(folder / "cell.dat", classic_container(true, 67));
  EXPECT_TRUE(datset::scan_classic_dir(folder.path()).size() == 1);
  EXPECT_EQ(refusal(Layout::Older, folder.path()),
            folder.path().string() + " holds no portal.dat.");
}

TEST(DatSetCheck, WrongKindInARole) {
  TempFolder folder;
  modern_folder(folder);
  write_bytes(folder / "client_cell_1.dat", modern_container(1, 0, 982));
  EXPECT_EQ(refusal(Layout::Modern, folder.path()),
            "client_cell_1.dat does not read: this is a Portal file, not cell");

  // A modern file where the older layout is read.
  TempFolder older;
  write_bytes(older / "portal.dat", modern_container(1, 0, 102));
  write_bytes(older / "cell.dat", classic_container(true, 67));
  EXPECT_EQ(refusal(Layout::Older, older.path()),
            "portal.dat does not read: this is not the portal file from before Corvessa");
}

TEST(DatSetCheck, UnreadableContainerGivesTheContainerError) {
  TempFolder folder;
  modern_folder(folder);
  write_bytes(folder / "client_portal.dat", std::vector<std::uint8_t>(16, 0));
  const auto direct = dat::DatFile::read_iterations(folder / "client_portal.dat");
  ASSERT_FALSE(direct);
  EXPECT_EQ(refusal(Layout::Modern, folder.path()),
            "client_portal.dat does not read: " + direct.error().message());
  // The first record in role order is reported.
  write_bytes(folder / "client_cell_1.dat", std::vector<std::uint8_t>(3, 0));
  EXPECT_TRUE(refusal(Layout::Modern, folder.path()).starts_with("client_portal.dat"));
}

TEST(DatSetCheck, PathThatIsNoFolder) {
  TempFolder folder;
  write_bytes(folder / "file", {1, 2});
  EXPECT_EQ(refusal(Layout::Modern, folder / "file"),
            (folder / "file").string() + " is not a folder.");
  EXPECT_EQ(refusal(Layout::Older, folder / "absent"),
            (folder / "absent").string() + " is not a folder.");
}

TEST(DatSetCheck, SymbolicLinksAreFollowed) {
  TempFolder store;
  modern_folder(store);
  TempFolder folder;
  for (const char* name : {"client_portal.dat", "client_cell_1.dat", "client_local_English.dat"}) {
    fs::create_symlink(store / name, folder / name);
  }
  fs::create_symlink(store / "nothing.dat", folder / "client_highres.dat");
  auto set = datset::check_folder(Layout::Modern, folder.path(), "eor");
  ASSERT_TRUE(set) << set.error().message();
  EXPECT_EQ(set->files.size(), 3u);  // the dangling link gives no record
  EXPECT_EQ(set->files[1].size, fs::file_size(store / "client_cell_1.dat"));

  // A linked folder is checked as the folder it names.
  TempFolder links;
  fs::create_directory_symlink(store.path(), links / "dats");
  EXPECT_TRUE(datset::check_folder(Layout::Modern, links / "dats", "eor"));
}

TEST(DatSetCheck, TimesAndWriteProtection) {
  TempFolder folder;
  modern_folder(folder);
  const fs::path portal = folder / "client_portal.dat";
  const struct timeval before_1970[2] = {{-86400, 0}, {-86400, 0}};
  ASSERT_EQ(::utimes(portal.c_str(), before_1970), 0);
  const struct timeval later[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  ASSERT_EQ(::utimes((folder / "client_cell_1.dat").c_str(), later), 0);
  ASSERT_EQ(::chmod(portal.c_str(), 0444), 0);
  const auto files = datset::scan_files(folder.path(), {});
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].modified, 0u);
  EXPECT_TRUE(files[0].read_only);
  EXPECT_EQ(files[1].modified, 1'000'000'000u);
  EXPECT_FALSE(files[1].read_only);
}

TEST(DatSetCheck, EarlierRecordsOfUnchangedFilesAreReused) {
  TempFolder folder;
  modern_folder(folder);
  const auto first = datset::scan_files(folder.path(), {});
  ASSERT_EQ(first.size(), 3u);

  // A reused record keeps the earlier number, which proves the file was not read again.
  std::vector<DatFileState> earlier = first;
  earlier[0].iterations = 4444;
  earlier[1].iterations = 5555;
  earlier[1].size += 1;  // changed size: read again
  earlier[2].iterations = 6666;
  earlier[2].error = "was broken";  // an earlier error is never reused
  const auto again = datset::scan_files(folder.path(), earlier);
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[0].iterations, 4444u);
  EXPECT_EQ(again[0].size, first[0].size);
  EXPECT_EQ(again[1].iterations, 982u);
  EXPECT_EQ(again[2].iterations, 994u);
  EXPECT_FALSE(again[2].error);

  // A record of another role or name is not taken.
  std::vector<DatFileState> other = first;
  other[0].file_name = "CLIENT_PORTAL.DAT";
  other[0].iterations = 4444;
  EXPECT_EQ(datset::scan_files(folder.path(), other)[0].iterations, 2072u);

  // Reuse through the check: an unchanged set keeps its records.
  auto set = datset::check_folder_over(Layout::Modern, folder.path(), "eor", first);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->files, first);
}

TEST(DatSetJson, KeyOrderAndRoundTrip) {
  DatSet set;
  set.id = "eor";
  set.path = "/games/dats";
  set.kind = SetKind::Classic;
  set.origin = DatOrigin{DatOrigin::World{"my-world"}};
  set.files.push_back(
      DatFileState{DatRole::Portal, "portal.dat", 10, 20, true, 2112, std::nullopt});
  set.files.push_back(DatFileState{DatRole::Cell, "cell.dat", 11, 0, false, std::nullopt, "bad"});
  set.last_patched_by_server = 1234567890123ULL;
  const auto json = to_json(set);
  EXPECT_EQ(
      json.dump(),
      R"({"id":"eor","path":"/games/dats","kind":"classic","origin":{"kind":"world","slug":"my-world"},)"
      R"("files":[{"role":"portal","file_name":"portal.dat","size":10,"modified":20,"read_only":true,"iterations":2112},)"
      R"({"role":"cell","file_name":"cell.dat","size":11,"modified":0,"read_only":false,"error":"bad"}],)"
      R"("last_patched_by_server":1234567890123,"created_by_launcher":false})");
  EXPECT_EQ(dat_set_from_json(json), set);

  for (const DatOrigin& origin :
       {DatOrigin{DatOrigin::Shared{}}, DatOrigin{DatOrigin::Custom{"ABCDEF0123"}},
        DatOrigin{DatOrigin::Unassigned{}}}) {
    set.origin = origin;
    set.last_patched_by_server.reset();
    const auto written = to_json(set);
    EXPECT_FALSE(written.contains("last_patched_by_server"));
    EXPECT_EQ(dat_set_from_json(written), set);
  }
}

TEST(DatSetJson, MissingAndWrongKeys) {
  using nlohmann::ordered_json;
  const ordered_json minimal =
      ordered_json::parse(R"({"id":"a","path":"/p","origin":{"kind":"shared"},"files":[]})");
  auto read = dat_set_from_json(minimal);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->kind, SetKind::Modern);
  EXPECT_FALSE(read->created_by_launcher);

  const char* unreadable[] = {
      R"({"path":"/p","origin":{"kind":"shared"},"files":[]})",
      R"({"id":"a","origin":{"kind":"shared"},"files":[]})",
      R"({"id":"a","path":"/p","files":[]})",
      R"({"id":"a","path":"/p","origin":{"kind":"shared"}})",
      R"({"id":"a","path":"/p","kind":"new","origin":{"kind":"shared"},"files":[]})",
      R"({"id":"a","path":"/p","origin":{"kind":"world"},"files":[]})",
      R"({"id":"a","path":"/p","origin":{"kind":"elsewhere"},"files":[]})",
      R"({"id":"a","path":"/p","origin":{"kind":"shared"},"files":[{"role":"portal"}]})",
      R"({"id":"a","path":"/p","origin":{"kind":"shared"},"files":[{"role":"main","file_name":"x","size":1,"modified":1,"read_only":false}]})",
      R"({"id":"a","path":"/p","origin":{"kind":"shared"},"files":[{"role":"cell","file_name":"x","size":-1,"modified":1,"read_only":false}]})",
      R"({"id":"a","path":"/p","origin":{"kind":"shared"},"files":[{"role":"cell","file_name":"x","size":1.5,"modified":1,"read_only":false}]})",
      R"({"id":"a","path":"/p","origin":{"kind":"shared"},"files":[{"role":"cell","file_name":"x","size":1,"modified":1,"read_only":false,"iterations":4294967296}]})",
      R"({"id":7,"path":"/p","origin":{"kind":"shared"},"files":[]})",
      R"([])",
  };
  for (const char* text : unreadable) {
    auto result = dat_set_from_json(ordered_json::parse(text));
    ASSERT_FALSE(result) << text;
    EXPECT_EQ(result.error().kind, LaunchError::Kind::BadDocument);
    EXPECT_FALSE(result.error().message().empty());
  }
}

}  // namespace
}  // namespace ostrel::launch
