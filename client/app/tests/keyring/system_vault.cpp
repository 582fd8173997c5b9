// The desktop's credential store against a real GNOME Keyring. ctest runs these through
// run-in-keyring, which gives each run a D-Bus session, a temporary home and a keyring
// daemon of its own; run by hand, the program must be started the same way.

#include <ostrel/app/system_vault.hpp>
#include <ostrel/launch/vault.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace ostrel::app {
namespace {

namespace fs = std::filesystem;
using launch::LaunchError;
using launch::secret_of;
using launch::secret_text;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a program with the environment given, feeding it the input and collecting what it
// writes. The input is small enough for the pipe, so it is written before anything is read.
Outcome run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            std::string_view input = {}) {
  Outcome outcome;
  int in[2];
  int out[2];
  int err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipes: " << std::strerror(errno);
    return outcome;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> args;
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  std::vector<char*> vars;
  for (const std::string& var : env) {
    vars.push_back(const_cast<char*>(var.c_str()));
  }
  vars.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), vars.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned != 0) {
    ADD_FAILURE() << "could not start " << argv[0] << ": " << std::strerror(spawned);
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    return outcome;
  }
  if (!input.empty()) {
    EXPECT_EQ(::write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  }
  ::close(in[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  int open_count = 2;
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      char buffer[4096];
      const ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

std::vector<std::string> environment() {
  std::vector<std::string> out;
  for (char** var = environ; *var != nullptr; ++var) {
    out.emplace_back(*var);
  }
  return out;
}

// What `secret-tool lookup` finds under the two attributes, or none.
std::optional<std::string> looked_up(const std::string& service, const std::string& account) {
  const Outcome found =
      run({"secret-tool", "lookup", "service", service, "account", account}, environment());
  if (found.status != 0) {
    return std::nullopt;
  }
  std::string out = found.out;
  if (!out.empty() && out.back() == '\n') {
    out.pop_back();
  }
  return out;
}

void store_with_tool(const std::string& service, const std::string& account,
                     std::string_view password) {
  const Outcome stored = run(
      {"secret-tool", "store", "--label=older launcher", "service", service, "account", account},
      environment(), password);
  ASSERT_EQ(stored.status, 0) << stored.err;
}

bool holds_password(const std::expected<std::optional<launch::SecretBytes>, LaunchError>& found,
                    std::string_view password) {
  return found && *found && secret_text(**found) == password;
}

bool finds_nothing(const std::expected<std::optional<launch::SecretBytes>, LaunchError>& found) {
  return found && !*found;
}

class SystemVaultKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("HOME");
    const char* prepared = std::getenv("OSTREL_KEYRING_HOME");
    ASSERT_TRUE(home != nullptr && prepared != nullptr && std::string(home) == prepared &&
                std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr)
        << "start this program through client/app/tests/keyring/run-in-keyring (ctest does): "
           "it keeps the tests away from the desktop's own keyring";
  }

  SystemVault vault;
};

TEST_F(SystemVaultKeyring, StoresReadsReplacesAndDeletes) {
  const std::string item = "ostrel:world/store-test/zed";
  EXPECT_TRUE(finds_nothing(vault.get(item)));
  ASSERT_TRUE(vault.set(item, "Zed", secret_of("first Äpfel")));
  EXPECT_TRUE(holds_password(vault.get(item), "first Äpfel"));
  ASSERT_TRUE(vault.set(item, "Zed", secret_of("second")));
  EXPECT_TRUE(holds_password(vault.get(item), "second"));
  // Another account of the same world is another item.
  EXPECT_TRUE(finds_nothing(vault.get("ostrel:world/store-test/ann")));
  ASSERT_TRUE(vault.remove(item));
  EXPECT_TRUE(finds_nothing(vault.get(item)));
  // Deleting what is not there succeeds.
  EXPECT_TRUE(vault.remove(item));
  EXPECT_TRUE(vault.remove("ostrel:world/never/stored"));
}

TEST_F(SystemVaultKeyring, TheSystemsOwnToolSeesTheSameItems) {
  const std::string item = "ostrel:world/tool-test/zed";
  ASSERT_TRUE(vault.set(item, "Zed", secret_of("shared secret")));
  const std::optional<std::string> found = looked_up(item, "zed");
  ASSERT_TRUE(found);
  EXPECT_TRUE(*found == "shared secret");
  // The account attribute is the text after the last "/".
  EXPECT_FALSE(looked_up(item, "tool-test/zed"));

  store_with_tool("ostrel:world/tool-test/ann", "ann", "made by the tool");
  EXPECT_TRUE(holds_password(vault.get("ostrel:world/tool-test/ann"), "made by the tool"));
  ASSERT_TRUE(vault.remove("ostrel:world/tool-test/ann"));
  EXPECT_FALSE(looked_up("ostrel:world/tool-test/ann", "ann"));

  // A name without "/" is its own account.
  ASSERT_TRUE(vault.set("plain-name", "x", secret_of("p")));
  EXPECT_TRUE(looked_up("plain-name", "plain-name"));
}

TEST_F(SystemVaultKeyring, KeyringFileHoldsNoClearTextPassword) {
  const std::string canary = "canary-8d31e5b0-clear-text";
  ASSERT_TRUE(vault.set("ostrel:world/file-test/zed", "Zed", secret_of(canary)));
  std::size_t keyrings = 0;
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(std::getenv("HOME"))) {
    if (!entry.is_regular_file()) {
      continue;
    }
    ++files;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes.find(canary), std::string::npos) << entry.path();
    if (entry.path().extension() == ".keyring" && !bytes.empty()) {
      ++keyrings;
    }
  }
  EXPECT_GT(files, 0u);
  EXPECT_GE(keyrings, 1u) << "the keyring was not written to the home folder";
}

TEST_F(SystemVaultKeyring, NamesThatDifferOnlyInCaseShareOneItem) {
  struct Case {
    std::string_view typed;
    std::string_view again;
    std::string_view stored;
  };
  const Case cases[] = {
      {"ZED", "zed", "zed"},
      {"İSTANBUL", "i\u0307stanbul", "i\u0307stanbul"},
      {"STRAẞE", "Straße", "straße"},
      {"ΟΔΥΣΣΕΥΣ", "οδυσσευς", "οδυσσευς"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed));
    const std::string password = "pw for " + std::string(c.stored);
    ASSERT_TRUE(vault.set(launch::vault::target("case-test", c.typed), std::string(c.typed),
                          secret_of(password)));
    EXPECT_TRUE(holds_password(
        launch::vault::password(vault, "case-test", c.again, launch::vault::CarryOver::No),
        password));
    const std::optional<std::string> found =
        looked_up("ostrel:world/case-test/" + std::string(c.stored), std::string(c.stored));
    ASSERT_TRUE(found);
    EXPECT_TRUE(*found == password);
    ASSERT_TRUE(launch::vault::forget(vault, "case-test", c.again, launch::vault::Older::Keep));
    EXPECT_TRUE(finds_nothing(vault.get(launch::vault::target("case-test", c.typed))));
  }
}

TEST_F(SystemVaultKeyring, PasswordUnderTheOlderNameIsCopiedAndReturned) {
  store_with_tool("velmir:world/old-test/zed", "zed", "from the older launcher");
  EXPECT_TRUE(finds_nothing(
      launch::vault::password(vault, "old-test", "Zed", launch::vault::CarryOver::No)));
  EXPECT_TRUE(holds_password(
      launch::vault::password(vault, "old-test", "ZED", launch::vault::CarryOver::Yes),
      "from the older launcher"));
  const std::optional<std::string> copied = looked_up("ostrel:world/old-test/zed", "zed");
  ASSERT_TRUE(copied);
  EXPECT_TRUE(*copied == "from the older launcher");
  EXPECT_TRUE(looked_up("velmir:world/old-test/zed", "zed"));

  ASSERT_TRUE(launch::vault::forget(vault, "old-test", "Zed", launch::vault::Older::Too));
  EXPECT_FALSE(looked_up("ostrel:world/old-test/zed", "zed"));
  EXPECT_FALSE(looked_up("velmir:world/old-test/zed", "zed"));
}

TEST_F(SystemVaultKeyring, ListsNothingForgetsNothingAndShowsItsName) {
  ASSERT_TRUE(vault.set("ostrel:world/list-test/zed", "Zed", secret_of("kept")));
  const auto listed = vault.list();
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
  EXPECT_TRUE(vault.forget_all());
  EXPECT_TRUE(holds_password(vault.get("ostrel:world/list-test/zed"), "kept"));
  EXPECT_EQ(primitives::to_form(static_cast<const launch::Vault&>(vault)), "SystemVault");
}

TEST_F(SystemVaultKeyring, NamesTheServiceCannotCarryAreRefused) {
  const std::string not_utf8 = std::string("ostrel:world/w/bad") + '\xff';
  const std::string with_nul("ostrel:world/w/a\0b", 18);
  const auto got = vault.get(not_utf8);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().text.starts_with("The secret store could not read a password: "));
  const auto set = vault.set(with_nul, "x", secret_of("p"));
  ASSERT_FALSE(set);
  EXPECT_TRUE(set.error().text.starts_with("The secret store could not keep a password: "));
  const auto removed = vault.remove(with_nul);
  ASSERT_FALSE(removed);
  EXPECT_TRUE(removed.error().text.starts_with("The secret store could not delete a password: "));
  // Nothing was stored under the part before the NUL.
  EXPECT_FALSE(looked_up("ostrel:world/w/a", "a"));
}

constexpr std::string_view kChildMark = "OSTREL_KEYRING_CHILD=1";

// Run twice: the test starts itself again with no session bus in its environment (a process
// that has reached the bus once keeps its connection), and that run checks every call.
TEST(SystemVaultWithoutBus, EveryCallIsTheSecretStore) {
  if (const char* child = std::getenv("OSTREL_KEYRING_CHILD"); child != nullptr) {
    SystemVault vault;
    const auto got = vault.get("ostrel:world/w/zed");
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().text.starts_with("the secret store: ")) << got.error().text;
    const auto set = vault.set("ostrel:world/w/zed", "Zed", secret_of("p"));
    ASSERT_FALSE(set);
    EXPECT_TRUE(set.error().text.starts_with("the secret store: ")) << set.error().text;
    const auto removed = vault.remove("ostrel:world/w/zed");
    ASSERT_FALSE(removed);
    EXPECT_TRUE(removed.error().text.starts_with("the secret store: ")) << removed.error().text;
    const auto carried = launch::vault::password(vault, "w", "Zed", launch::vault::CarryOver::Yes);
    ASSERT_FALSE(carried);
    EXPECT_TRUE(carried.error().text.starts_with("the secret store: "));
    EXPECT_TRUE(vault.list());
    EXPECT_TRUE(vault.forget_all());
    return;
  }
  std::string pattern = (fs::temp_directory_path() / "ostrel-nobus-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  std::vector<std::string> env;
  for (std::string& var : environment()) {
    if (!var.starts_with("DBUS_SESSION_BUS_ADDRESS=") && !var.starts_with("DISPLAY=") &&
        !var.starts_with("WAYLAND_DISPLAY=") && !var.starts_with("XDG_RUNTIME_DIR=")) {
      env.push_back(std::move(var));
    }
  }
  env.push_back("XDG_RUNTIME_DIR=" + pattern);
  env.emplace_back(kChildMark);
  const Outcome child = run({"/proc/self/exe", "--gtest_filter=SystemVaultWithoutBus.*"}, env);
  fs::remove_all(pattern);
  EXPECT_EQ(child.status, 0) << child.out << child.err;
  EXPECT_NE(child.out.find("[  PASSED  ] 1 test."), std::string::npos) << child.out;
}

}  // namespace
}  // namespace ostrel::app
