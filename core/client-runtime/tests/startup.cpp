#include <ostrel/client-config/corestrings.hpp>
#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/client-runtime/server_stub.hpp>
#include <ostrel/client-runtime/startup_error.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace ostrel::client_runtime {
namespace {

namespace cm = client_model;

TEST(StartupError, Displays) {
  using client_config::corestrings::display_string;
  const auto data = StartupError::data_files("no client_portal.dat under /x");
  EXPECT_EQ(data.display(),
            "Can't open the data files. Check that they exist and that you have permission to "
            "write to them. The program will now exit.");
  EXPECT_EQ(data.display(), display_string(201));
  EXPECT_EQ(data.detail, "no client_portal.dat under /x");
  const auto start = StartupError::start_failed("no device");
  EXPECT_EQ(start.display(), display_string(127));
  EXPECT_EQ(StartupError::config("Server port must be between 1 and 65535").display(),
            "Server port must be between 1 and 65535");
  // The network failure shows the link's own sentence.
  const auto network =
      StartupError::network(client_link::ClientNetworkError::invalid_address("nowhere:9000"));
  EXPECT_EQ(network.display(), "Invalid server address: nowhere:9000");
  EXPECT_EQ(network.display(), network.network_error.message());
  EXPECT_EQ(primitives::to_form(network), "Network(InvalidAddress(\"nowhere:9000\"))");
  EXPECT_EQ(primitives::to_form(start), "StartFailed(\"no device\")");
}

TEST(ServerStub, AnswersAnAllegianceRequestWhileOn) {
  cm::World world;
  const std::vector<cm::Request> requests{
      cm::Request(protocol::AllegianceUpdateRequest{1}),
  };
  ServerStub stub;
  EXPECT_FALSE(stub.on);
  stub.answer(requests, world);
  EXPECT_EQ(stub.answered, 0U);
  EXPECT_EQ(world.allegiance_updates, 0U);

  stub.on = true;
  stub.answer(requests, world);
  EXPECT_EQ(stub.answered, 1U);
  EXPECT_EQ(world.allegiance_updates, 1U);
  EXPECT_FALSE(world.allegiance.monarch);

  // A request that turns updates off is not answered.
  const std::vector<cm::Request> off{cm::Request(protocol::AllegianceUpdateRequest{0})};
  stub.answer(off, world);
  EXPECT_EQ(stub.answered, 1U);
}

TEST(ServerStub, LeavesAKnownAllegianceAlone) {
  cm::World world;
  world.allegiance.monarch = primitives::ObjectId{0x50000001};
  ServerStub stub;
  stub.on = true;
  const std::vector<cm::Request> requests{cm::Request(protocol::AllegianceUpdateRequest{1})};
  stub.answer(requests, world);
  EXPECT_EQ(stub.answered, 0U);
  EXPECT_EQ(world.allegiance_updates, 0U);
  EXPECT_EQ(world.allegiance.monarch, primitives::ObjectId{0x50000001});
}

}  // namespace
}  // namespace ostrel::client_runtime
