#include <ostrel/launch/serverlist.hpp>

#include <gtest/gtest.h>

namespace ostrel::launch::serverlist {
namespace {

ProductSettings settings() {
  ProductSettings s;
  s.kc1999_host = "old.world.test";
  s.dat_pages = {"https://a.test/", "https://b.test/", "https://c.test/", "https://d.test/"};
  return s;
}

bool slug_is_clean(const std::string& slug) {
  if (slug.empty()) {
    return false;
  }
  for (const char c : slug) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) {
      return false;
    }
  }
  return true;
}

std::string list(std::string_view items) {
  return "<?xml version=\"1.0\"?>\n<ArrayOfServerItem xmlns:xsi=\"x\">" + std::string(items) +
         "</ArrayOfServerItem>";
}

std::vector<World> worlds_of(std::string_view text) {
  auto parsed = parse_servers_xml(text, settings());
  EXPECT_TRUE(parsed) << (parsed ? "" : parsed.error().message());
  return parsed ? *parsed : std::vector<World>{};
}

TEST(Slug, Forms) {
  struct Case {
    std::string_view text;
    std::string_view slug;
  };
  const Case cases[] = {
      {"Frostfell", "frostfell"},
      {"  Leafcull -- PvP!  ", "leafcull-pvp"},
      {"Caf\u00e9 Du Monde", "caf-du-monde"},
      {"\u00c9t\u00e9", "t"},
      {"\u4e16\u754c", ""},
      {"../x", "x"},
      {"A1_b2", "a1-b2"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(slug_for(c.text), c.slug) << c.text;
  }
}

TEST(Slug, ClashesHintsAndFallbacks) {
  std::set<std::string> used;
  EXPECT_EQ(take_slug("Frost Fell", std::nullopt, used), "frost-fell");
  EXPECT_EQ(take_slug("frost-fell", std::nullopt, used), "frost-fell-2");
  EXPECT_EQ(take_slug("FROST FELL!", "hint", used), "frost-fell-3");
  EXPECT_EQ(take_slug("\u4e16\u754c", "Abc-123", used), "abc-123");
  EXPECT_EQ(take_slug("\u4e16\u754c", std::nullopt, used), "world");
  EXPECT_EQ(take_slug("\u4e16\u754c", std::nullopt, used), "world-2");
  EXPECT_EQ(take_slug("\u4e16\u754c", "\u754c", used), "world-3");
  // Outside hints are put into slug form too.
  EXPECT_EQ(take_slug("\u4e16", "../x", used), "x");
  EXPECT_EQ(take_slug("\u4e16", "/etc/passwd", used), "etc-passwd");
  EXPECT_EQ(take_slug("\u4e16", "a b\\c", used), "a-b-c");
  EXPECT_EQ(used.size(), 10u);
  for (const std::string& slug : used) {
    EXPECT_TRUE(slug_is_clean(slug)) << slug;
  }
}

TEST(XmlChildren, EntitiesCdataRepeatsAndNesting) {
  const auto map = children(
      " <name>A &amp; B &#65;&#x42;&#X43;&#+68; &bogus; & &lt;&gt;&quot;&apos;</name>"
      "<name>second</name><empty/><empty>late</empty>"
      "<desc><![CDATA[<b>&amp;</b>]]> &amp;</desc>"
      "<nested><inner>x</inner></nested>"
      "<?pi?><!-- c --><bad>&#xD800;&#1114112;&#;&#x;&ampx;</bad>");
  EXPECT_EQ(map.at("name"), "A & B ABCD &bogus; & <>\"'");
  EXPECT_EQ(map.at("empty"), "");
  EXPECT_EQ(map.at("desc"), "<b>&amp;</b> &");
  EXPECT_EQ(map.at("nested"), "<inner>x</inner>");
  EXPECT_FALSE(map.contains("inner"));
  EXPECT_EQ(map.at("bad"), "&#xD800;&#1114112;&#;&#x;&ampx;");
  EXPECT_EQ(children("<a>open").size(), 0u);
  EXPECT_EQ(children("<a").size(), 0u);
  EXPECT_EQ(children("<a>1</a><b>no end").size(), 1u);
  EXPECT_EQ(children("<d><![CDATA[unclosed</d>").at("d"), "unclosed");
}

TEST(XmlList, ReadsItemsIntoWorlds) {
  const auto worlds = worlds_of(
      "\xEF\xBB\xBF\xEF\xBB\xBF" +
      list("<ServerItem><id> 394c58d0-885d-466b-b17f-d7e0b96fe3e2 </id><name> Seed &amp; Sow "
           "</name><description>d</description><emu>GDLE</emu><type>PvE</type>"
           "<status>Live</status><server_host> seed.test </server_host>"
           "<server_port>+9050</server_port></ServerItem>"
           "<!-- <ServerItem><name>Hidden</name></ServerItem> -->"
           "<ServerItem xsi:type=\"x\"><name>No Host</name><server_port>9000</server_port>"
           "</ServerItem>"
           "<ServerItem><name>Big Port</name><server_host>h</server_host>"
           "<server_port>65536</server_port></ServerItem>"
           "<ServerItem><name>Zero</name><server_host>h</server_host>"
           "<server_port>0</server_port></ServerItem>"
           "<ServerItem><name>   </name></ServerItem>"
           "<ServerItem/>"
           "<ServerItems><name>Not an item</name></ServerItems>"
           "<ServerItem>\n<name><![CDATA[Old & Gold]]></name><server_host>OLD.world.test"
           "</server_host><server_port>9110</server_port><name>Ignored</name></ServerItem>"));
  ASSERT_EQ(worlds.size(), 5u);
  const World& seed = worlds[0];
  EXPECT_EQ(seed.name, "Seed & Sow");
  EXPECT_EQ(seed.slug, "seed-sow");
  EXPECT_EQ(seed.external_id, "394c58d0-885d-466b-b17f-d7e0b96fe3e2");
  EXPECT_EQ(seed.description, "d");
  EXPECT_EQ(seed.ruleset, "PvE");
  EXPECT_EQ(seed.maturity, "Live");
  EXPECT_EQ(seed.endpoint, (Endpoint{"seed.test", 9050}));
  EXPECT_EQ(seed.emulator, Emulator::Gdle);
  EXPECT_EQ(seed.world_profile, "zivivovidivur");  // the known row applied
  EXPECT_EQ(worlds[1].name, "No Host");
  EXPECT_FALSE(worlds[1].endpoint);
  EXPECT_EQ(worlds[1].emulator, Emulator::Unknown);
  EXPECT_FALSE(worlds[2].endpoint);
  EXPECT_FALSE(worlds[3].endpoint);
  EXPECT_EQ(worlds[4].name, "Old & Gold");
  EXPECT_EQ(worlds[4].wire, "1999");
  EXPECT_EQ(worlds[4].era, "launch");
}

TEST(XmlList, SlugsClashAndHintsAreCleaned) {
  const auto worlds =
      worlds_of(list("<ServerItem><name>Alpha</name></ServerItem>"
                     "<ServerItem><name>alpha!</name></ServerItem>"
                     "<ServerItem><name>\u4e16</name><id>../../etc</id></ServerItem>"
                     "<ServerItem><name>\u4e16</name></ServerItem>"));
  ASSERT_EQ(worlds.size(), 4u);
  EXPECT_EQ(worlds[0].slug, "alpha");
  EXPECT_EQ(worlds[1].slug, "alpha-2");
  EXPECT_EQ(worlds[2].slug, "etc");
  EXPECT_EQ(worlds[2].external_id, "../../etc");
  EXPECT_EQ(worlds[3].slug, "world");
}

TEST(XmlList, Refusals) {
  EXPECT_EQ(parse_servers_xml("<ServerItem><name>A</name></ServerItem>", settings()).error(),
            MalformedList{"no ArrayOfServerItem"});
  EXPECT_EQ(parse_servers_xml("<!-- <ArrayOfServerItem> --><ServerItem><name>A</name></ServerItem>",
                              settings())
                .error()
                .reason,
            "no ArrayOfServerItem");
  const std::string bad_utf8 = list("<ServerItem><name>\xFF</name></ServerItem>");
  auto refused = parse_servers_xml(bad_utf8, settings());
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message().starts_with("the world list is unreadable: "));
  // No world is not a failure; an unclosed item ends the search; an open comment hides the rest.
  EXPECT_TRUE(worlds_of(list("")).empty());
  EXPECT_EQ(
      worlds_of(list("<ServerItem><name>A</name></ServerItem><ServerItem><name>B</name>")).size(),
      1u);
  EXPECT_TRUE(worlds_of("<ArrayOfServerItem><!-- <ServerItem><name>A</name></ServerItem>").empty());
  EXPECT_TRUE(worlds_of("<ArrayOfServerItem><ServerItem").empty());
}

TEST(XmlList, ManyUnclosedTagsStayCheap) {
  std::string hostile = "<ArrayOfServerItem>";
  for (int i = 0; i < 20000; ++i) {
    hostile += "<ServerItem><name><a><b>&";
  }
  EXPECT_TRUE(worlds_of(hostile).empty());
}

}  // namespace
}  // namespace ostrel::launch::serverlist
