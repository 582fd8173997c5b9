#include <ostrel/dat/locate.hpp>

#include <gtest/gtest.h>

#include <fstream>

#include "temp_folder.hpp"

namespace {

using namespace ostrel::dat;
namespace fs = std::filesystem;

void touch(const fs::path& path) {
  std::ofstream(path) << "x";
}

TEST(Locate, FileNames) {
  EXPECT_EQ(in_dir(ModernDat::Local, "/games"), fs::path("/games/client_local_English.dat"));
  EXPECT_EQ(file_name(ModernDat::Cell), "client_cell_1.dat");
  EXPECT_EQ(file_name(ModernDat::HighRes), "client_highres.dat");
  EXPECT_EQ(in_dir(ClassicDat::Cell, "/old"), fs::path("/old/cell.dat"));
  EXPECT_EQ(file_name(ClassicDat::Portal), "portal.dat");
}

TEST(Locate, FindsTheFirstFolderWithTheModernPortal) {
  dattest::TempFolder root;
  const fs::path first = root.sub("first");
  const fs::path second = root.sub("second");
  const std::vector<fs::path> candidates{first, second};

  auto none = locate::locate_modern_dats(candidates);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().message(), "retail dats not found: no client_portal.dat under " +
                                        first.string() + ", " + second.string());

  // A folder named like the portal file is not the file.
  fs::create_directories(first / "client_portal.dat");
  touch(second / "client_portal.dat");
  EXPECT_FALSE(locate::holds_modern_dats(first));
  EXPECT_EQ(locate::locate_modern_dats(candidates).value(), second);

  EXPECT_EQ(locate::locate_modern_dats({}).error().message(),
            "retail dats not found: no client_portal.dat under any directory (none was given)");
}

TEST(Locate, ClassicSetNeedsBothFiles) {
  dattest::TempFolder root;
  touch(root / "portal.dat");
  EXPECT_FALSE(locate::holds_classic_dats(root.path()));
  touch(root / "cell.dat");
  EXPECT_TRUE(locate::holds_classic_dats(root.path()));
}

TEST(Locate, ProtectsInstallsWholePathAndFailsClosed) {
  dattest::TempFolder root;
  const fs::path data = root.sub("data");
  const fs::path database = root.sub("database");
  root.sub("data/new");
  fs::create_symlink(data, root / "link");

  locate::protect_install(data);
  locate::protect_install(root / "link");  // the same folder through a link
  locate::protect_install(root / "missing");
  const auto installs = locate::protected_installs();
  EXPECT_EQ(std::count(installs.begin(), installs.end(), fs::canonical(data)), 1);
  EXPECT_EQ(std::count(installs.begin(), installs.end(), root / "missing"), 0);

  EXPECT_TRUE(locate::is_protected(data / "portal.dat"));
  EXPECT_TRUE(locate::is_protected(data / "new" / "x.dat"));
  EXPECT_TRUE(locate::is_protected(data / "not" / "yet" / "made.dat"));
  EXPECT_FALSE(locate::is_protected(database / "x.dat"));
  EXPECT_FALSE(locate::is_protected(root / "missing" / "x.dat"));

  // Ways around the folder test: a link in the last step, a link to the folder, "..".
  fs::create_symlink(data / "portal.dat", database / "alias.dat");
  EXPECT_TRUE(locate::is_protected(database / "alias.dat"));
  EXPECT_TRUE(locate::is_protected(root / "link" / "x.dat"));
  EXPECT_TRUE(locate::is_protected(database / ".." / "data" / "x.dat"));
  EXPECT_FALSE(locate::is_protected(data / ".." / "database" / "x.dat"));
  // A path that cannot be resolved counts as protected while installs are registered.
  fs::create_symlink(root / "loop2", root / "loop1");
  fs::create_symlink(root / "loop1", root / "loop2");
  EXPECT_TRUE(locate::is_protected(root / "loop1" / "x.dat"));
  // A relative path is judged from the working folder.
  const auto here = fs::current_path();
  fs::current_path(data);
  EXPECT_TRUE(locate::is_protected("relative.dat"));
  fs::current_path(here);
}

}  // namespace
