// The world lists' readers against their references in the same run: the hub's pages into
// worlds next to the JSON library parsing the same pages alone, and the XML list's scanner
// next to one memchr pass over the same bytes.

#include <ostrel/launch/hub.hpp>
#include <ostrel/launch/serverlist.hpp>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace ostrel::launch;

ProductSettings bench_settings() {
  ProductSettings settings;
  settings.kc1999_host = "old.world.test";
  return settings;
}

std::vector<std::string> hub_pages() {
  std::vector<std::string> pages;
  for (int p = 0; p < 50; ++p) {
    nlohmann::json items = nlohmann::json::array();
    for (int i = 0; i < 100; ++i) {
      items.push_back(
          {{"name", fmt::format("World {} {}", p, i)},
           {"slug", fmt::format("world-{}-{}", p, i)},
           {"description", "A world of the community."},
           {"emulator", {{"family", "ACE"}}},
           {"maturity", "Live"},
           {"statusUrl", "https://status.test/s"},
           {"endpoint", {{"address", fmt::format("w{}.test", i)}, {"port", 9000 + i}}}});
    }
    pages.push_back(nlohmann::json{{"data", items}, {"nextOffset", (p + 1) * 100}}.dump());
  }
  return pages;
}

std::string xml_list() {
  std::string text = "<?xml version=\"1.0\"?><ArrayOfServerItem>";
  for (int i = 0; i < 5000; ++i) {
    text += fmt::format(
        "<ServerItem><id>id-{0}</id><name>World &amp; {0}</name><description>d</description>"
        "<emu>GDLE</emu><type>PvE</type><server_host>w{0}.test</server_host>"
        "<server_port>{1}</server_port></ServerItem>",
        i, 9000 + i % 1000);
  }
  return text + "</ArrayOfServerItem>";
}

void HubPagesIntoWorlds(benchmark::State& state) {
  const auto pages = hub_pages();
  const ProductSettings settings = bench_settings();
  for (auto _ : state) {
    auto worlds = serverlist::parse_hub_pages(pages, settings);
    benchmark::DoNotOptimize(worlds);
  }
}
BENCHMARK(HubPagesIntoWorlds);

void HubPagesJsonLibraryAlone(benchmark::State& state) {
  const auto pages = hub_pages();
  for (auto _ : state) {
    for (const std::string& page : pages) {
      auto parsed = nlohmann::json::parse(page);
      benchmark::DoNotOptimize(parsed);
    }
  }
}
BENCHMARK(HubPagesJsonLibraryAlone);

void XmlListScanner(benchmark::State& state) {
  const std::string text = xml_list();
  const ProductSettings settings = bench_settings();
  for (auto _ : state) {
    auto worlds = serverlist::parse_servers_xml(std::string_view(text), settings);
    benchmark::DoNotOptimize(worlds);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(XmlListScanner);

void XmlListMemchrPass(benchmark::State& state) {
  const std::string text = xml_list();
  for (auto _ : state) {
    std::size_t tags = 0;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while ((at = static_cast<const char*>(std::memchr(at, '<', end - at))) != nullptr) {
      ++tags;
      ++at;
    }
    benchmark::DoNotOptimize(tags);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(XmlListMemchrPass);

}  // namespace

BENCHMARK_MAIN();
