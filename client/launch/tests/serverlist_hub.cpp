#include "fixtures.hpp"

#include <ostrel/launch/hub.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>

namespace ostrel::launch::serverlist {
namespace {

using nlohmann::json;

ProductSettings settings() {
  ProductSettings s;
  s.hub_list_url = "http://127.0.0.1:9/v1/servers";
  s.xml_list_url = "http://127.0.0.1:9/Servers.xml";
  s.kc1999_host = "old.world.test";
  s.dat_pages = {"https://a.test/", "https://b.test/", "https://c.test/", "https://d.test/"};
  return s;
}

json item(std::string_view name, json port, std::string_view host = "h.test") {
  return json{{"name", name}, {"endpoint", {{"address", host}, {"port", std::move(port)}}}};
}

std::string page(const std::vector<json>& items, std::optional<json> next = std::nullopt) {
  json out{{"data", items}};
  if (next) {
    out["nextOffset"] = *next;
  }
  return out.dump();
}

// Answers from a table of addresses and records what was asked, in order.
struct ScriptedDownload {
  std::map<std::string, std::expected<std::string, std::string>> answers;
  std::vector<std::string> asked;

  Download function() {
    return [this](const std::string& url) -> std::expected<std::string, std::string> {
      asked.push_back(url);
      const auto found = answers.find(url);
      if (found == answers.end()) {
        return std::unexpected(std::string("connection refused"));
      }
      return found->second;
    };
  }
};

TEST(HubItems, TableOfItems) {
  std::vector<json> items;
  items.push_back(item("Plain", 9000));
  items.push_back(item("String Port", "9000"));
  items.push_back(item("Fraction", 9000.5));
  items.push_back(item("Exponent", json::parse("9e3")));
  items.push_back(item("Zero", 0));
  items.push_back(item("Too Big", 70000));
  items.push_back(item("Negative", -5));
  items.push_back(item("   ", 9000));
  items.push_back(item("No Host", 9000, "  "));
  json sequel = item("Sequel", 9001);
  sequel["game"] = "tharnel";
  items.push_back(sequel);
  json capitals = item("Capitals", 9002);
  capitals["game"] = "VELMIR";
  items.push_back(capitals);
  json null_game = item("Null Game", 9003);
  null_game["game"] = nullptr;
  items.push_back(null_game);
  json rich = item("  Rich  ", 9004, " rich.test ");
  rich["game"] = "velmir";
  rich["description"] = " d ";
  rich["emulator"] = {{"family", "ACE"}};
  rich["provenance"] = {{"externalId", "ext-1"}, {"legacyType", "PvP"}};
  rich["ruleset"] = "ignored";
  rich["maturity"] = "UNSPECIFIED";
  rich["isDemo"] = true;
  rich["statusUrl"] = "https://status.test/s";
  rich["plugin_policy"] = "https://policy.test/p";
  items.push_back(rich);
  json second = item("Second", 9005);
  second["maturity"] = "Beta";
  second["ruleset"] = "PvE";
  second["statusUrl"] = "http://status.test/s";
  second["plugins"] = {{"policy", "https://first.test/p"}};
  second["plugin_policy"] = "https://second.test/p";
  second["emulator"] = {{"family", "classic-kce"}};
  items.push_back(second);

  const std::vector<std::string> pages{page(items)};
  auto worlds = parse_hub_pages(pages, settings());
  ASSERT_TRUE(worlds) << worlds.error().message();
  std::vector<std::string> names;
  for (const World& w : *worlds) {
    names.push_back(w.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Plain", "Sequel", "Null Game", "Rich", "Second"}));
  EXPECT_FALSE((*worlds)[0].other_game);
  EXPECT_TRUE((*worlds)[1].other_game);
  const World& r = (*worlds)[3];
  EXPECT_EQ(r.slug, "rich");
  EXPECT_EQ(r.endpoint, (Endpoint{"rich.test", 9004}));
  EXPECT_EQ(r.description, "d");
  EXPECT_EQ(r.emulator, Emulator::Unknown);
  EXPECT_EQ(r.external_id, "ext-1");
  EXPECT_EQ(r.ruleset, "PvP");
  EXPECT_EQ(r.maturity, "Test");
  EXPECT_EQ(r.status_url, "https://status.test/s");
  EXPECT_EQ(r.listed_policy_url, "https://policy.test/p");
  const World& s = (*worlds)[4];
  EXPECT_EQ(s.maturity, "Beta");
  EXPECT_EQ(s.ruleset, "PvE");
  EXPECT_FALSE(s.status_url);
  EXPECT_EQ(s.listed_policy_url, "https://first.test/p");
  EXPECT_EQ(s.emulator, Emulator::ClassicKce);
}

TEST(HubItems, DuplicateSlugsAcrossPagesAndHints) {
  json first = item("Zero Port", 0);
  first["slug"] = "dup";
  json later = item("Later", 9000);
  later["slug"] = "dup";
  json spaced = item("Spaced", 9000);
  spaced["slug"] = "dup ";
  json hinted = item("\u4e16\u754c", 9000);
  hinted["slug"] = "../../x";
  json known_world = item("Seedsow", 9000);
  known_world["provenance"] = {{"externalId", "394c58d0-885d-466b-b17f-d7e0b96fe3e2"}};
  const std::vector<std::string> pages{page({first}), page({later, spaced}),
                                       page({hinted, known_world})};
  auto worlds = parse_hub_pages(pages, settings());
  ASSERT_TRUE(worlds);
  ASSERT_EQ(worlds->size(), 3u);
  EXPECT_EQ((*worlds)[0].name, "Spaced");
  EXPECT_EQ((*worlds)[1].slug, "x");
  EXPECT_EQ((*worlds)[2].emulator, Emulator::Gdle);
  EXPECT_EQ((*worlds)[2].logon_version, "1802");
}

TEST(HubPage, NextOffsetAndRefusals) {
  EXPECT_EQ(hub_page(page({}, json(100)))->next_offset, 100u);
  EXPECT_FALSE(hub_page(page({}, json(-1)))->next_offset);
  EXPECT_FALSE(hub_page(page({}, json(1.5)))->next_offset);
  EXPECT_FALSE(hub_page(page({}, json("100")))->next_offset);
  EXPECT_EQ(hub_page(R"({"items":[]})").error().reason, "no list of servers");
  EXPECT_EQ(hub_page(R"({"data":{}})").error().reason, "no list of servers");
  EXPECT_EQ(hub_page("[1]").error().reason, "no list of servers");
  auto not_json = hub_page("{not json");
  ASSERT_FALSE(not_json);
  EXPECT_TRUE(not_json.error().message().starts_with("the world list is unreadable: "));
  EXPECT_EQ(hub_page_url(settings(), 300),
            "http://127.0.0.1:9/v1/servers?game=velmir&limit=100&offset=300");
}

TEST(HubPage, HostilePagesAreRefusedOrSkipped) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_FALSE(hub_page(deep));
  const std::string deep_item =
      R"({"data":[)" + std::string(50000, '[') + std::string(50000, ']') + "]}";
  auto worlds = parse_hub_pages(std::vector<std::string>{deep_item}, settings());
  ASSERT_FALSE(worlds);
  EXPECT_EQ(worlds.error().reason, "the text nests deeper than 64 levels");
  // Brackets inside strings are text, not nesting.
  const std::string bracket_name = R"({"data":[{"name":")" + std::string(1000, '[') +
                                   R"(\"","endpoint":{"address":"h","port":1}}]})";
  auto named = parse_hub_pages(std::vector<std::string>{bracket_name}, settings());
  ASSERT_TRUE(named) << named.error().message();
  EXPECT_EQ(named->size(), 1u);
  EXPECT_FALSE(hub_page(R"({"data":[{"name":"\xFF"}]})"));
  auto huge = parse_hub_pages(
      std::vector<std::string>{
          R"({"data":[{"name":"N","endpoint":{"address":"h","port":1e400}},)"
          R"({"name":"M","endpoint":{"address":"h","port":123456789012345678901234567890}}]})"},
      settings());
  if (huge) {
    EXPECT_TRUE(huge->empty());
  }
}

TEST(ReadList, PagesUntilTheOffsetStopsGrowing) {
  const ProductSettings s = settings();
  ScriptedDownload download;
  download.answers[hub_page_url(s, 0)] = page({item("A", 1)}, json(100));
  download.answers[hub_page_url(s, 100)] = page({item("B", 2)}, json(100));
  auto cache = read_list(77, download.function(), s);
  ASSERT_TRUE(cache) << cache.error();
  EXPECT_EQ(download.asked, (std::vector<std::string>{hub_page_url(s, 0), hub_page_url(s, 100)}));
  EXPECT_EQ(cache->fetched_at, 77u);
  EXPECT_EQ(cache->hub.size(), 2u);
  EXPECT_EQ(cache->list, "");
  EXPECT_EQ(cache->sources, std::vector<std::string>{s.hub_list_url});
  auto worlds = cache->worlds(s);
  ASSERT_TRUE(worlds);
  EXPECT_EQ(worlds->size(), 2u);
}

TEST(ReadList, ReadsAtMostFiftyPages) {
  const ProductSettings s = settings();
  ScriptedDownload download;
  for (std::uint64_t i = 0; i < 60; ++i) {
    download.answers[hub_page_url(s, i * 100)] =
        page({item(fmt::format("W{}", i), 1)}, json((i + 1) * 100));
  }
  auto cache = read_list(1, download.function(), s);
  ASSERT_TRUE(cache);
  EXPECT_EQ(download.asked.size(), 50u);
  EXPECT_EQ(cache->hub.size(), 50u);
}

TEST(ReadList, FallsBackToTheXmlList) {
  const ProductSettings s = settings();
  const std::string xml =
      "<ArrayOfServerItem><ServerItem><name>X</name></ServerItem></ArrayOfServerItem>";
  struct Case {
    std::string name;
    std::optional<std::string> first_page;
    std::string hub_error;
  };
  json sequel = item("Sequel", 1);
  sequel["game"] = "tharnel";
  const Case cases[] = {
      {"download fails", std::nullopt, hub_page_url(s, 0) + ": connection refused"},
      {"no data", R"({"nodata":1})",
       hub_page_url(s, 0) + ": the world list is unreadable: no list of servers"},
      {"not UTF-8", "{\"data\":[\"\xFF\"]}", hub_page_url(s, 0) + ": the text is not valid UTF-8"},
      {"only the sequel", page({sequel}), s.hub_list_url + ": the world list shows no world"},
      {"empty", page({}), s.hub_list_url + ": the world list shows no world"},
  };
  for (const Case& c : cases) {
    ScriptedDownload download;
    if (c.first_page) {
      download.answers[hub_page_url(s, 0)] = *c.first_page;
    }
    download.answers[s.xml_list_url] = xml;
    auto cache = read_list(5, download.function(), s);
    ASSERT_TRUE(cache) << c.name;
    EXPECT_EQ(cache->list, xml) << c.name;
    EXPECT_TRUE(cache->hub.empty()) << c.name;
    EXPECT_EQ(cache->sources, (std::vector<std::string>{s.hub_list_url, s.xml_list_url}));

    // Both failing gives the combined text.
    download.answers[s.xml_list_url] = std::unexpected(std::string("timed out"));
    auto failed = read_list(5, download.function(), s);
    ASSERT_FALSE(failed) << c.name;
    EXPECT_EQ(failed.error(), c.hub_error + "; " + s.xml_list_url + ": timed out") << c.name;
  }
  // A later page failing drops the earlier pages.
  ScriptedDownload partial;
  partial.answers[hub_page_url(s, 0)] = page({item("A", 1)}, json(100));
  partial.answers[s.xml_list_url] = "<ArrayOfServerItem></ArrayOfServerItem>";
  auto failed = read_list(5, partial.function(), s);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), hub_page_url(s, 100) + ": connection refused; " + s.xml_list_url +
                                ": the world list shows no world");
  partial.answers[s.xml_list_url] = "<ServerItem/>";
  EXPECT_TRUE(read_list(5, partial.function(), s)
                  .error()
                  .ends_with(": the world list is unreadable: no ArrayOfServerItem"));
}

TEST(ListCacheFile, CompactFormRoundTripAndDamage) {
  launchtest::TempFolder folder;
  const ListCache hub_cache{1700000000, "", {"{\"data\":[]}"}, {"https://hub.test/v1/servers"}};
  EXPECT_EQ(hub_cache.text(), R"({"fetched_at":1700000000,"list":"","hub":["{\"data\":[]}"],)"
                              R"("sources":["https://hub.test/v1/servers"]})");
  const ListCache xml_cache{3, "<ArrayOfServerItem/>", {}, {}};
  EXPECT_EQ(xml_cache.text(), R"({"fetched_at":3,"list":"<ArrayOfServerItem/>"})");

  ASSERT_TRUE(hub_cache.save(folder / "nested" / "dir"));
  EXPECT_EQ(ListCache::load(folder / "nested" / "dir"), hub_cache);
  ASSERT_TRUE(xml_cache.save(folder.path()));
  EXPECT_EQ(ListCache::load(folder.path()), xml_cache);

  EXPECT_EQ(ListCache::parse(R"({"fetched_at":3})"), (ListCache{3, "", {}, {}}));
  const char* damaged[] = {
      R"({"list":"x"})",
      "not json",
      R"({"fetched_at":-1})",
      R"({"fetched_at":1.5})",
      R"({"fetched_at":1,"hub":[1]})",
      R"({"fetched_at":1,"list":7})",
      "[]",
  };
  for (const char* text : damaged) {
    EXPECT_EQ(ListCache::parse(text), std::nullopt) << text;
  }
  const std::string deep = R"({"fetched_at":1,"hub":)" + std::string(100000, '[');
  EXPECT_EQ(ListCache::parse(deep), std::nullopt);
  launchtest::TempFolder empty;
  EXPECT_EQ(ListCache::load(empty.path()), std::nullopt);
  std::filesystem::create_directory(empty / "world-list.json");
  EXPECT_EQ(ListCache::load(empty.path()), std::nullopt);
}

}  // namespace
}  // namespace ostrel::launch::serverlist
