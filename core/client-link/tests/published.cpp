#include <ostrel/client-link/published.hpp>
#include <ostrel/client-link/weenie_list.hpp>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::client_link {
namespace {

using weenie_list::beside_status;
using weenie_list::kUnknownAddress;
using weenie_list::list_url;

TEST(BesideStatus, DerivesTheAddressNextToTheStatusAddress) {
  struct Case {
    const char* status;
    const char* expected;
  };
  const Case cases[] = {
      {"https://world.example/v1/world", "https://world.example/weenies"},
      {"https://world.example/shard/status", "https://world.example/shard/weenies"},
      {"https://world.example/shard/", "https://world.example/shard/weenies"},
      {"https://world.example/shard///", "https://world.example/shard/weenies"},
      {"world.example:8080/status", "http://world.example:8080/weenies"},
      {"  http://world.example/a/v1/world?x=1#top  ", "http://world.example/a/weenies"},
      {"http://world.example?status", "http://world.example/weenies"},
      {"http://world.example#frag/more", "http://world.example/weenies"},
      {"HTTPS://world.example/status", "https://world.example/weenies"},
      {"hTtP://world.example/", "http://world.example/weenies"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list_url(c.status, "ignored.example", 9000), c.expected) << c.status;
  }
}

TEST(BesideStatus, TakesOnlyWebSchemes) {
  for (const char* status :
       {"file:///etc/passwd", "ftp://world.example/status", "gopher://world.example/",
        "javascript://x/status", "http:///status", "https://"}) {
    const auto address = list_url(status, "127.0.0.1", 9000);
    ASSERT_FALSE(address) << status;
    EXPECT_EQ(address.error(), kUnknownAddress) << status;
  }
}

TEST(BesideStatus, WithoutAStatusAddressOnlyALoopbackServerIsAsked) {
  EXPECT_EQ(list_url(std::nullopt, "::1", 9000), "http://[::1]:9100/weenies");
  EXPECT_EQ(list_url(std::nullopt, "[::1]", 9000), "http://[::1]:9100/weenies");
  EXPECT_EQ(list_url(std::nullopt, "127.0.0.1", 9000), "http://127.0.0.1:9100/weenies");
  EXPECT_EQ(list_url("   ", "localhost", 9000), "http://localhost:9100/weenies");
  EXPECT_EQ(beside_status(std::nullopt, "localhost", 7304, "status"),
            "http://localhost:7404/status");
  EXPECT_EQ(list_url(std::nullopt, "127.0.0.1", 65435), "http://127.0.0.1:65535/weenies");
  for (const auto& [host, port] : std::vector<std::pair<std::string, int>>{{"127.0.0.1", 65436},
                                                                           {"127.0.0.1", 0},
                                                                           {"127.0.0.1", -5},
                                                                           {"world.example", 9000},
                                                                           {"127.0.0.2", 9000},
                                                                           {"LOCALHOST", 9000}}) {
    const auto address = list_url(std::nullopt, host, port);
    ASSERT_FALSE(address) << host << ":" << port;
    EXPECT_EQ(address.error(), kUnknownAddress);
  }
}

TEST(PublishedOrigin, IsTheAddressUpToItsAuthority) {
  EXPECT_EQ(published::origin("https://world.example:8443/status?x"), "https://world.example:8443");
  EXPECT_EQ(published::origin("http://world.example"), "http://world.example");
  EXPECT_EQ(published::origin("http://world.example#x"), "http://world.example");
  for (const char* address :
       {"http://user@world.example/status", "http://evil.example@world/", "http:///status",
        "ftp://world.example/", "world.example/status", "HTTP://world.example/"}) {
    EXPECT_FALSE(published::origin(address)) << address;
  }
}

TEST(PublishedDocuments, FollowsOnlyPathsWithinTheOrigin) {
  const std::string status = "https://world.example/v1/world";
  EXPECT_EQ(published::documents(status, R"({"places":"/map/places.json","portals":"/portals"})"),
            (published::Documents{"https://world.example/portals",
                                  "https://world.example/map/places.json?version=2"}));
  EXPECT_EQ(published::documents(status, R"({"places":"/places?lang=en"})").places,
            "https://world.example/places?lang=en&version=2");
  struct Case {
    const char* document;
    const char* why;
  };
  const Case refused[] = {
      {R"({"places":"//evil.example/places"})", "another host through two slashes"},
      {R"({"places":"/map places"})", "a blank"},
      {R"({"places":"/map\tplaces"})", "a tab"},
      {R"({"places":"/map\u00a0places"})", "a no-break space"},
      {R"({"places":"/map\u0085"})", "a C1 control"},
      {R"({"places":"/map\u007f"})", "delete"},
      {R"({"places":"/map\\..\\places"})", "a backslash"},
      {R"({"places":"places"})", "no leading slash"},
      {R"({"places":"https://evil.example/places"})", "a whole address"},
      {R"({"places":7})", "not a string"},
      {R"({"places":"/a\u2028b"})", "a line separator"},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(published::documents(status, c.document).places) << c.why;
  }
  EXPECT_EQ(published::documents(status, "not json"), published::Documents{});
  EXPECT_EQ(published::documents(status, R"(["/places"])"), published::Documents{});
  EXPECT_EQ(published::documents("http://user@world.example/status", R"({"places":"/p"})"),
            published::Documents{});
}

// A fetch that answers from a table of queued replies per address and records every ask.
struct ScriptedFetch {
  std::map<std::string, std::vector<std::expected<std::string, std::string>>> replies;
  std::vector<std::string> asked;
  std::vector<double> waits;

  TextFetch fetch() {
    return [this](std::string_view address) -> std::expected<std::string, std::string> {
      asked.emplace_back(address);
      auto& queue = replies[std::string(address)];
      if (queue.empty()) {
        return std::unexpected("HTTP 404");
      }
      auto reply = queue.front();
      if (queue.size() > 1) {
        queue.erase(queue.begin());
      }
      return reply;
    };
  }
  published::Wait wait() {
    return [this](double seconds) { waits.push_back(seconds); };
  }
};

TEST(PublishedRead, FetchesThePlacesAndPortalsTheStatusNames) {
  ScriptedFetch server;
  const std::string status = "http://world.example/status";
  server.replies[status] = {R"({"places":"/places","portals":"/portals"})"};
  server.replies["http://world.example/places?version=2"] = {"the places"};
  server.replies["http://world.example/portals"] = {"the portals"};
  std::vector<std::string> observed;
  const auto read =
      published::read_with(status, true, server.fetch(), server.wait(),
                           [&](std::string_view text) { observed.emplace_back(text); });
  EXPECT_EQ(read, (published::Read{"the places", "the portals"}));
  EXPECT_EQ(observed, std::vector<std::string>{*server.replies[status].front()});

  ScriptedFetch without_portals = server;
  without_portals.asked.clear();
  const auto places_only =
      published::read_with(status, false, without_portals.fetch(), without_portals.wait(), nullptr);
  EXPECT_EQ(places_only, (published::Read{"the places", std::nullopt}));
  EXPECT_EQ(without_portals.asked,
            (std::vector<std::string>{status, "http://world.example/places?version=2"}));
}

TEST(PublishedRead, AsksABusyServerNineMoreTimesThreeSecondsApart) {
  const std::string status = "http://world.example/status";
  const std::expected<std::string, std::string> busy = std::unexpected("server said HTTP 503");
  for (const int busy_answers : {9, 10}) {
    ScriptedFetch server;
    server.replies[status] = std::vector(static_cast<std::size_t>(busy_answers), busy);
    server.replies[status].emplace_back(R"({"places":"/p"})");
    server.replies["http://world.example/p?version=2"] = {"places"};
    bool observed = false;
    const auto read = published::read_with(status, true, server.fetch(), server.wait(),
                                           [&](std::string_view) { observed = true; });
    const auto status_asks = std::count(server.asked.begin(), server.asked.end(), status);
    EXPECT_EQ(status_asks, 10) << busy_answers;
    EXPECT_EQ(server.waits, std::vector<double>(9, 3.0)) << busy_answers;
    EXPECT_EQ(observed, busy_answers == 9);
    EXPECT_EQ(read.places.has_value(), busy_answers == 9);
  }
}

TEST(PublishedRead, AnyOtherErrorIsNotAskedAgain) {
  ScriptedFetch server;
  const std::string status = "http://world.example/status";
  server.replies[status] = {std::unexpected("HTTP 500"), R"({"places":"/p"})"};
  const auto read = published::read_with(status, true, server.fetch(), server.wait(), nullptr);
  EXPECT_EQ(read, published::Read{});
  EXPECT_EQ(server.asked.size(), 1U);
  EXPECT_TRUE(server.waits.empty());
}

TEST(PublishedRead, AStatusDocumentCannotSendTheClientElsewhere) {
  ScriptedFetch server;
  const std::string status = "http://world.example/status";
  server.replies[status] = {R"({"places":"//evil.example/x","portals":"/a b"})"};
  const auto read = published::read_with(status, true, server.fetch(), server.wait(), nullptr);
  EXPECT_EQ(read, published::Read{});
  EXPECT_EQ(server.asked, std::vector<std::string>{status});
}

}  // namespace
}  // namespace ostrel::client_link
